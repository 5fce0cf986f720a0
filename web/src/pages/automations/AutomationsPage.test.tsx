import { screen } from "@testing-library/react";
import { expect, test } from "vitest";
import { installFakeShell } from "@/test/fake-shell";
import { press, show, typeInto } from "@/test/page";
import { AutomationsPage } from "./AutomationsPage";
import { describeInterval, parseInterval } from "./interval";

test.each([
  ["86400", "every 1 d"],
  ["7200", "every 2 h"],
  ["120", "every 2 min"],
  ["90.7", "every 90s"],
  ["-5", "every 1s"],
  ["0", "every 1 h"],
  ["", "every 1 h"],
])("an interval of %j runs %s", (text, label) => {
  expect(describeInterval(parseInterval(text))).toBe(label);
});

test("a new routine goes to the first agent and says when it is due", async () => {
  const routines: object[] = [];
  const nextRunAt = new Date(Date.now() + 86_400_000).toISOString();
  const shell = installFakeShell({
    chat_dashboard: () => [{ botId: "ada", name: "Ada" }],
    chat_routines_list: () => [...routines],
    chat_routine_create: (routine: object) =>
      routines.push({ ...routine, id: "r", enabled: true, nextRunAt }),
  });
  show(<AutomationsPage />);
  await typeInto("Name", " Digest ");
  await typeInto("Prompt", "Summarize");
  await press("Schedule");

  await screen.findByText("next run in 1 d");
  expect(shell.callsOf("chat_routine_create")).toEqual([
    { botId: "ada", name: "Digest", prompt: "Summarize", model: "", intervalSeconds: 3600 },
  ]);
});

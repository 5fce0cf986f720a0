import { screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { expect, test } from "vitest";
import { deferred, installFakeShell } from "@/test/fake-shell";
import { press, show, typeInto } from "@/test/page";
import { MemoryPage } from "./MemoryPage";

const chat_dashboard = () => ["Ada", "Bob"].map((name) => ({ botId: name.toLowerCase(), name }));

test("facts are filtered by content or agent, and the switch keeps the default model", async () => {
  const facts = { ada: "Likes tea", bob: "Works with Adam", gone: "Prefers metric" };
  const shell = installFakeShell({
    chat_dashboard,
    chat_memory_list: () => Object.entries(facts).map(([botId, content]) => ({ id: botId, botId, content })),
    chat_settings_get: () => ({ defaultModel: "llama", autoMemory: false }),
    chat_settings_set: () => null,
  });
  show(<MemoryPage />);
  await typeInto("Filter facts", " ADA");
  expect(Object.values(facts).filter((fact) => screen.queryByText(fact))).toEqual([facts.ada, facts.bob]);

  await userEvent.click(screen.getByRole("switch", { name: "Remember automatically" }));
  expect(shell.callsOf("chat_settings_set")).toEqual([{ defaultModel: "llama", autoMemory: true }]);
});

test("the reader shows the chosen file, however late another answers", async () => {
  const [slow, bobsFiles] = [deferred<string>(), deferred<string[]>()];
  installFakeShell({
    chat_dashboard,
    chat_workspace_files: ({ botId }: { botId: string }) =>
      botId === "ada" ? ["slow.md", "quick.md"] : bobsFiles.promise,
    chat_workspace_read: ({ path }: { path: string }) => (path === "slow.md" ? slow.promise : "quick text"),
  });
  show(<MemoryPage />);
  await press("slow.md");
  await press("quick.md");
  await slow.resolve("slow text");
  await screen.findByText("quick text");

  await press("Bob");
  expect(screen.queryByText("No files yet.")).toBeNull();
  await bobsFiles.resolve([]);
  await screen.findByText("No files yet.");
  screen.getByText("Select a file to read it.");
});

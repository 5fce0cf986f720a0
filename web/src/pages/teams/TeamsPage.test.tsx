import { screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { test } from "vitest";
import { deferred, installFakeShell } from "@/test/fake-shell";
import { bot, findButton, press, show } from "@/test/page";
import { TeamsPage } from "./TeamsPage";

function sales(installed: number) {
  const members = ["Lead", "Scout", "Closer"].map((name, index) => {
    return { key: name, name, setup: bot().setup, botId: index < installed ? `bot-${name}` : null };
  });
  return { id: "sales", name: "Sales", summary: "", members };
}

test("a team is loaded, restored and deleted, each time after a failure", async () => {
  const removal = deferred();
  const { handlers } = installFakeShell({ team_remove: () => removal.promise });
  show(<TeamsPage />);
  await screen.findByText("Could not load team templates.");
  handlers.team_catalog = () => [sales(2)];
  await press("Retry");

  await screen.findByText("2 of 3 added");
  await press("Restore 1 agent");
  await screen.findByText("Could not add the team. Try again.");
  handlers.team_install = () => sales(3);
  await press("Restore 1 agent");
  await screen.findByRole("link", { name: "Brief team" });

  await press("Delete team");
  await press("Delete");
  await userEvent.keyboard("{Escape}");
  await findButton("Deleting…");
  await removal.reject("database is locked");
  await screen.findByText("Could not delete Sales. Try again.");
  handlers.team_remove = () => sales(0);
  await press("Delete");
  await findButton("Add 3 agents");
});

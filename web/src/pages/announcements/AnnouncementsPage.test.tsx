import { installFakeShell } from "@/test/fake-shell";
import { plan, task } from "@/test/plans";
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { createMemoryRouter, RouterProvider } from "react-router";
import { expect, test, vi } from "vitest";
import { AnnouncementsPage } from "./AnnouncementsPage";

vi.mock("@/components/office/Office", () => ({ Office: () => null }));
vi.mock("@/components/office/OfficeStage", () => ({ OfficeStage: () => null }));

const ann = { id: "ann", name: "Ann" };
const bob = { id: "bob", name: "Bob" };

function open(address: string) {
  const routes = [
    { path: "/announcements/:id?", element: <AnnouncementsPage /> },
    { path: "/announcements/:id/plan", element: <AnnouncementsPage plan /> },
  ];
  const router = createMemoryRouter(routes, { initialEntries: [address] });
  render(<RouterProvider router={router} />);
  return router;
}

const press = async (name: string) => userEvent.click(await screen.findByRole("button", { name }));

test("a refused brief is retried under its id until the audience changes, and then opens its room", async () => {
  const shell = installFakeShell({
    announcement_roster: () => ({
      agents: [ann, bob],
      rolesByAgent: {},
      teams: [{ id: "sales", name: "Sales", members: ["ann", "bob"] }],
      limit: 5,
    }),
    announcement_submit: () => Promise.reject("An update is pending."),
    draft_suggestions: () => ["Plan the launch"],
  });
  const router = open("/announcements?team=sales");
  await press("Plan the launch");
  await press("Start roundtable");
  await screen.findByText("An update is pending.");
  await userEvent.type(screen.getByLabelText("Brief"), " ");
  await press("Start roundtable");
  await screen.findByText("An update is pending.");

  shell.handlers.announcement_submit = () => null;
  await press("Bob");
  await press("Start roundtable");
  await screen.findByText("New announcement");

  const calls = shell.callsOf("announcement_submit") as { id: string }[];
  const ids = calls.map(({ id }) => id);
  expect(ids.map((id) => ids.indexOf(id))).toEqual([0, 0, 2]);
  expect(calls[2]).toMatchObject({ prompt: "Plan the launch ", reviewed: [ann] });
  expect(router.state).toMatchObject({
    historyAction: "REPLACE",
    location: { pathname: `/announcements/${ids[2]}`, search: "?team=sales" },
  });
});

test("a refused decision stays readable while the running plan is polled", async () => {
  const businessDecision = {
    id: "d1",
    director: "Bob",
    category: "budget" as const,
    question: "Buy ads?",
    recommendation: "",
    impact: "",
  };
  let coordination = plan({ tasks: [task({ state: "running", awaitingApproval: true, businessDecision })] });
  const shell = installFakeShell({
    announcement_get: () => ({ id: "a", prompt: "", recipients: [], coordination }),
    announcement_decide: () => Promise.reject("Decision unavailable."),
  });
  open("/announcements/a/plan");
  await press("Reject");
  expect(shell.callsOf("announcement_decide")).toEqual([{ id: "d1", approved: false }]);

  coordination = plan({ state: "finished", tasks: [task({ state: "ready" })] });
  await screen.findByText("1 of 1 tasks completed");
  screen.getByText("Decision unavailable.");
});

test.each([
  { state: "finished", phase: "decision", checked: 5, working: 0 },
  { state: "coordinating", phase: "decision", checked: 4, working: 1 },
  { state: "failed", phase: "discussion", checked: 2, working: 0 },
] as const)("the rounds of a $state meeting at $phase", async ({ state, phase, checked, working }) => {
  installFakeShell({
    announcement_get: () => ({ id: "a", prompt: "", recipients: [], coordination: plan({ state, phase }) }),
  });
  open("/announcements/a");
  const rounds = await screen.findByRole("list", { name: "Rounds" });
  expect(rounds.querySelectorAll(".lucide-check")).toHaveLength(checked);
  expect(rounds.querySelectorAll(".bg-status-working")).toHaveLength(working);
});

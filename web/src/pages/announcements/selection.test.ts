import { expect, test } from "vitest";
import { audienceOf, EVERYONE, type Selection, selectionOf, toggleAgent, toggleTeam } from "./selection";

const agents = (...ids: string[]) => ids.map((id) => ({ id, name: id }));
const sales = { id: "sales", name: "Sales", members: ["ann", "bob"] };
const support = { id: "support", name: "Support", members: ["cy"] };
const roster = {
  agents: agents("ann", "bob", "cy", "solo"),
  rolesByAgent: {},
  teams: [sales, support],
  limit: 3,
};
const reached = (selection: Selection) => audienceOf(roster, selection).recipients.map(({ id }) => id);

test("removing the last team selects nobody, and choosing it again includes all its members", () => {
  const withoutBob = toggleAgent(toggleTeam(EVERYONE, sales), "bob");
  expect(reached(withoutBob)).toEqual(["ann"]);
  const nobody = toggleTeam(withoutBob, sales);
  expect(reached(nobody)).toEqual([]);
  expect(reached(toggleTeam(nobody, sales))).toEqual(["ann", "bob"]);
});

test("the limit counts recipients, not participants", () => {
  expect(audienceOf(roster, EVERYONE).overLimit).toBe(true);
  expect(audienceOf(roster, toggleAgent(EVERYONE, "cy")).overLimit).toBe(false);
});

test.each([
  { earlier: ["ann", "cy"], teams: ["sales", "support"] },
  { earlier: ["ann", "solo"], teams: null },
])("reusing a brief for $earlier reaches the same agents", ({ earlier, teams }) => {
  const selection = selectionOf(roster, agents(...earlier));
  expect(selection.teams).toEqual(teams);
  expect(reached(selection)).toEqual(earlier);
});

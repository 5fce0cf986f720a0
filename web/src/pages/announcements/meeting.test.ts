import { plan, task } from "@/test/plans";
import type { AnnouncementView, RecipientView, CoordinationView } from "@/lib/bridge/announcements";
import { expect, test } from "vitest";
import { canCoordinate, reloadDelay } from "./meeting";

const recipient = { id: "ann", name: "Ann" };
const answered: RecipientView = {
  recipient,
  delivery: "delivered",
  contribution: { state: "ready", text: "Yes" },
};
const sending: RecipientView = { recipient, delivery: "sending", contribution: { state: "waiting" } };
const refused: RecipientView = {
  recipient,
  delivery: "notSent",
  contribution: { state: "failed", error: "No" },
};

test.each<[string, RecipientView[], Partial<CoordinationView> | null, number | null, boolean]>([
  ["still delivering", [answered, sending], null, 1000, false],
  ["delivered", [answered, refused], null, null, true],
  ["nobody answered", [refused], null, null, false],
  ["in the meeting", [answered], { state: "coordinating" }, 1000, false],
  ["interrupted in the meeting", [answered], { state: "interrupted" }, null, true],
  ["interrupted after approval", [answered], { state: "interrupted", approvedOn: "2025-03-01" }, null, false],
  ["a draft", [answered], { state: "draft", tasks: [task()] }, null, false],
  [
    "waiting for a later day",
    [answered],
    { state: "finished", tasks: [task({ state: "backlog" })] },
    15_000,
    false,
  ],
  ["all done", [answered], { state: "finished", tasks: [task({ state: "ready" })] }, null, false],
])("reloading and starting when %s", (_, recipients, fields, delay, startable) => {
  const announcement: AnnouncementView = {
    id: "a",
    prompt: "",
    createdAt: "",
    sourcePlanId: null,
    recipients,
    coordination: fields && plan(fields),
  };
  expect([reloadDelay(announcement), canCoordinate(announcement)]).toEqual([delay, startable]);
});

import { expect, it } from "vitest";
import { modelLabel } from "./model-label";
import { formatRelativeTime, formatUpcomingTime } from "./relative-time";

const NOW = Date.parse("2026-03-20T12:00:00Z");
const stamp = (seconds: number) => new Date(NOW + seconds * 1000).toISOString();

it.each([
  [-44, "Just now"],
  [-45, "1 min ago"],
  [-3570, "1 h ago"],
  [-1416 * 60, "1 d ago"],
  [3600, "Just now"],
])("words a time %d seconds from now as %s", (seconds, text) => {
  expect(formatRelativeTime(stamp(seconds), NOW)).toBe(text);
});

it("words future times, old times and stamps that are none", () => {
  const upcoming = [86_400, 30 * 86_400, -120].map((seconds) => formatUpcomingTime(stamp(seconds), NOW));
  expect(upcoming).toEqual(["in 1 d", "in 30 d", "2 min ago"]);
  expect(formatRelativeTime(stamp(-7 * 86_400), NOW)).not.toContain("ago");
  expect(formatUpcomingTime("soon", NOW)).toBe("");
});

it.each([
  ["named", "A name"],
  ["chatgpt:mine:gpt", "gpt"],
  ["chatgpt:other:gpt", "ChatGPT model"],
  ["constructor", "constructor"],
])("labels the model %s as %s", (model, label) => {
  expect(modelLabel({ id: "mine", modelNames: { named: "A name" } }, model)).toBe(label);
});

import { act, renderHook } from "@testing-library/react";
import { beforeEach, expect, test, vi } from "vitest";
import { usePoll } from "./use-poll";

beforeEach(() => void vi.useFakeTimers());

const pass = (milliseconds: number) => act(() => vi.advanceTimersByTimeAsync(milliseconds));

test("a failure keeps the data and stops polling until a restart; leaving stops it for good", async () => {
  const load = vi.fn().mockResolvedValueOnce("first").mockRejectedValueOnce("down").mockResolvedValue("back");
  const { result, unmount } = renderHook(() => usePoll(load, { afterAnswer: () => 1000 }));
  await pass(60_000);
  expect(result.current).toMatchObject({ data: "first", failure: { cause: "down" } });

  act(() => result.current.restart());
  await pass(0);
  expect(result.current).toMatchObject({ data: "back", failure: null });

  unmount();
  await pass(60_000);
  expect(load).toHaveBeenCalledTimes(3);
});

test("a late answer for an earlier key is dropped", async () => {
  const answerAfter = (delay: number) => new Promise((resolve) => setTimeout(resolve, delay, delay));
  const { result, rerender } = renderHook(
    (delay: number) => usePoll(() => answerAfter(delay), { afterAnswer: () => null }, String(delay)),
    { initialProps: 500 },
  );
  rerender(10);
  await pass(1000);
  expect(result.current.data).toBe(10);
});

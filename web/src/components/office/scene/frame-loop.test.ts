import { fireEvent } from "@testing-library/react";
import { expect, it, vi } from "vitest";
import { createFrameLoop } from "./frame-loop";

it.each([
  ["waits for a pause of the keys before its next frame, but not for longer than a second", true],
  ["paints on time while keys come, unless told to wait for them", false],
])("%s", (_, waitForKeys) => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "requestAnimationFrame", "performance"] });
  vi.stubGlobal("matchMedia", () => ({ matches: false, addEventListener() {} }));
  vi.stubGlobal(
    "IntersectionObserver",
    class {
      observe() {}
      disconnect() {}
    },
  );
  const painted: number[] = [];
  const life = new AbortController();
  const request = createFrameLoop(
    document.body,
    () => {
      painted.push(performance.now());
      return 200;
    },
    life.signal,
    { waitForKeys },
  );
  request();
  vi.advanceTimersByTime(20);
  expect(painted).toHaveLength(1);

  // Keys every 50 ms for two seconds: the frame due 200 ms after the first waits, at most a second past its time.
  for (let key = 0; key < 40; ++key) {
    fireEvent.keyDown(document, { key: "a" });
    vi.advanceTimersByTime(50);
  }
  if (waitForKeys) {
    expect(painted).toHaveLength(2);
    expect(painted[1]! - painted[0]!).toBeGreaterThanOrEqual(1_190);
    expect(painted[1]! - painted[0]!).toBeLessThan(1_250);
  } else {
    expect(painted.length).toBeGreaterThanOrEqual(10);
  }

  // Once the keys pause, the frames come as before.
  const quietSince = performance.now();
  vi.advanceTimersByTime(1_000);
  expect(painted.filter((at) => at > quietSince).length).toBeGreaterThanOrEqual(4);
  life.abort();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

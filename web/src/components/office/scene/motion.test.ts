import { describe, expect, it } from "vitest";
import { pose, walk, type Walker } from "./motion";

const gait = { speed: 1.25, turnOnArrival: true };
const frame = { timeMs: 500, seconds: 0.032, reducedMotion: false };
const speaker = { x: 3, z: 0 };

function onTheWayToASeat(): Walker {
  const path = [
    { x: 1, z: 0 },
    { x: 1, z: 1 },
  ];
  return { x: 0, z: 0, heading: 0, yaw: 0.5, path, delay: 0.24, stride: 0, seated: true, headYaw: 0 };
}

describe("a robot's motion", () => {
  it.each([
    { reducedMotion: false, fewest: 58, most: 90 },
    { reducedMotion: true, fewest: 1, most: 1 },
  ])(
    "ends seated and asks for no more frames (reduced: $reducedMotion)",
    ({ reducedMotion, fewest, most }) => {
      const walker = onTheWayToASeat();
      let frames = 0;
      let now;
      do {
        walk(walker, gait, { ...frame, reducedMotion });
        now = pose(walker, false, speaker, { ...frame, reducedMotion });
      } while (++frames < 1000 && now.animated);

      expect(frames).toBeGreaterThanOrEqual(fewest);
      expect(frames).toBeLessThanOrEqual(most);
      expect(now).toMatchObject({ height: 0.4, legs: [-1.25, -1.25] });
      expect(walker).toMatchObject({ x: expect.closeTo(1), z: expect.closeTo(1), heading: 0.5 });
      expect(walker.headYaw).toBeCloseTo(0.65, 1);
    },
  );

  it("keeps a working robot moving, unless motion is reduced", () => {
    const walker = { ...onTheWayToASeat(), path: [] };
    expect(pose(walker, true, speaker, frame).animated).toBe(true);
    expect(pose(walker, true, speaker, { ...frame, reducedMotion: true }).animated).toBe(false);
  });
});

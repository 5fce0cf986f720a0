import { Box3, OrthographicCamera, Vector3 } from "three";
import { expect, it } from "vitest";
import { officeModels } from "../models/office-models";
import { Workshop } from "../models/workshop";
import { Crowd, type Robot, screenArea } from "./crowd";

// Where GL is drawn on the processor, only the robots that posed are painted again; with reduced motion nobody
// sways, so the sign above a robot that starts or stops work would stay as it was.
it("poses a robot in the frame after it starts or stops work, also with reduced motion", () => {
  const workshop = new Workshop();
  const crowd = new Crowd(workshop, officeModels(workshop, 0), 0, undefined);
  const frame = { timeMs: 0, seconds: 0.1, reducedMotion: true };
  const posed = (working: boolean) => {
    crowd.update([{ botId: "ada", name: "Ada", working }], false);
    return [crowd.advance(frame).posed.length, crowd.advance(frame).posed.length];
  };
  expect(posed(false)).toEqual([0, 0]);
  expect(posed(true)).toEqual([1, 0]);
  expect(posed(false)).toEqual([1, 0]);
});

// Only the part of the canvas around a swaying head is painted again: all of the head, wherever it was in the
// frame before and is now, must lie inside, or the picture keeps pieces of heads that have moved on.
it("paints again around a swaying head all that the head covered before and covers now", () => {
  const workshop = new Workshop();
  const crowd = new Crowd(workshop, officeModels(workshop, 0), 0, undefined);
  crowd.update([{ botId: "ada", name: "Ada", working: true }], false);
  const robot = crowd.find("ada")!;
  const camera = new OrthographicCamera(-9, 9, 6, -6, 0.1, 100);
  camera.position.set(14, 15.33, 18);
  camera.lookAt(0, 1.33, 0);
  camera.updateMatrixWorld();
  const [width, height] = [1440, 960];
  const onScreen = (robot: Robot) => {
    robot.model.root.updateMatrixWorld(true);
    const box = new Box3().setFromObject(robot.model.head);
    const corners = [box.min.x, box.max.x].flatMap((x) =>
      [box.min.y, box.max.y].flatMap((y) => [box.min.z, box.max.z].map((z) => new Vector3(x, y, z))),
    );
    const points = corners.map((corner) => corner.project(camera));
    const xs = points.map(({ x }) => ((x + 1) / 2) * width);
    const ys = points.map(({ y }) => ((1 - y) / 2) * height);
    return { left: Math.min(...xs), right: Math.max(...xs), top: Math.min(...ys), bottom: Math.max(...ys) };
  };
  const covered = [];
  for (let timeMs = 0; timeMs < 6_000; timeMs += 200) {
    crowd.advance({ timeMs, seconds: 0.2, reducedMotion: false });
    covered.push(onScreen(robot));
    const area = screenArea(robot, camera, width, height, { headOnly: true })!;
    const whole = screenArea(robot, camera, width, height)!;
    for (const head of covered.slice(-2)) {
      expect(head.left).toBeGreaterThanOrEqual(area.x);
      expect(head.top).toBeGreaterThanOrEqual(area.y);
      expect(head.right).toBeLessThanOrEqual(area.x + area.w);
      expect(head.bottom).toBeLessThanOrEqual(area.y + area.h);
    }
    expect(area.w * area.h).toBeLessThan(0.7 * whole.w * whole.h);
  }
});

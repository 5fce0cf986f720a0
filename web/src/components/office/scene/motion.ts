// How a robot moves from one frame to the next, as plain numbers.
import { bearing, distance, type Point } from "../layout";
import { HEAD_HEIGHT } from "../models/robot";
import { FLOOR_HEIGHT } from "../models/room";

export type Walker = Point & {
  /** The direction it faces now, and the one it takes at rest. */
  heading: number;
  yaw: number;
  path: Point[];
  /** Seconds before it sets off. */
  delay: number;
  /** The phase of its gait. */
  stride: number;
  seated: boolean;
  headYaw: number;
};

export type Frame = { timeMs: number; seconds: number; reducedMotion: boolean };
export type Gait = { speed: number; turnOnArrival: boolean };
export type Pose = {
  height: number;
  legs: [number, number];
  headPitch: number;
  headHeight: number;
  animated: boolean;
};

const STRIDE_PER_UNIT = 5;
const HOP_STRIDE = 5.25;
const SEATED_HEIGHT = 0.4;
const SEATED_LEGS = -1.25;
const HEAD_SETTLED = 0.01;

/** Moves the walker along its path. Answers whether it moved. */
export function walk(
  walker: Walker,
  { speed, turnOnArrival }: Gait,
  { seconds, reducedMotion }: Frame,
): boolean {
  const next = walker.path[0];
  if (!next) return false;
  if (walker.delay > 0 && !reducedMotion) {
    walker.delay -= seconds;
    return false;
  }

  const remaining = distance(walker, next);
  if (remaining > 0) walker.heading = bearing(walker, next);
  if (reducedMotion) {
    const { x, z } = walker.path.at(-1)!;
    Object.assign(walker, { x, z, path: [] });
  } else {
    const step = Math.min(remaining, seconds * speed);
    walker.x += Math.sin(walker.heading) * step;
    walker.z += Math.cos(walker.heading) * step;
    walker.stride += step * STRIDE_PER_UNIT;
    if (step === remaining) walker.path.shift();
  }
  if (walker.path.length === 0 && turnOnArrival) walker.heading = walker.yaw;
  return true;
}

function stance({ path, seated, stride }: Walker): Pick<Pose, "height" | "legs"> {
  if (path.length === 0) {
    return seated
      ? { height: SEATED_HEIGHT, legs: [SEATED_LEGS, SEATED_LEGS] }
      : { height: FLOOR_HEIGHT, legs: [0, 0] };
  }
  const swing = Math.sin(stride);
  const hop = seated ? Math.min(1, stride / HOP_STRIDE) : 0;
  return {
    height: FLOOR_HEIGHT + 0.31 * hop + 1.04 * Math.sin(hop * Math.PI) + Math.abs(swing) * 0.08,
    legs: [-0.62 * swing, 0.62 * swing],
  };
}

/** Turns the walker's head a little further and answers how it stands in this frame. */
export function pose(walker: Walker, working: boolean, speaker: Point | undefined, frame: Frame): Pose {
  const { timeMs, seconds, reducedMotion } = frame;
  const busy = working || walker.path.length > 0;
  const moving = busy && !reducedMotion;

  let target = 0;
  if (moving) target = 0.17 * Math.sin(0.003 * timeMs + walker.x);
  else if (walker.seated && !busy && speaker) target = 0.65 * Math.sin(bearing(walker, speaker) - walker.yaw);
  walker.headYaw += (target - walker.headYaw) * (reducedMotion ? 1 : Math.min(1, 7 * seconds));

  return {
    ...stance(walker),
    headPitch: moving ? 0.11 * Math.sin(0.005 * timeMs) : 0,
    headHeight: HEAD_HEIGHT + (moving ? 0.04 * Math.sin(0.004 * timeMs) : 0),
    animated: moving || Math.abs(target - walker.headYaw) > HEAD_SETTLED,
  };
}

// Where things stand in the office. Lengths are scene units on the x-z plane (x to the right, z towards the
// viewer) and angles are radians.
import { botColors } from "@tavix/ui-tokens";

export type Occupant = { botId: string; name: string; working: boolean };
export type Point = { x: number; z: number };
export type Seat = Point & { yaw: number };
export type Obstacle = { min: Point; max: Point };
export type CameraView = "iso" | "top" | "front";

export const ZOOM_STEP = 1.2;

export const stations: readonly Seat[] = [
  { x: -2.9, z: -0.6, yaw: 0.14 },
  { x: 0.18, z: -0.6, yaw: 0.1 },
  { x: 3.0, z: 2.8, yaw: 0.2 },
  { x: -3.65, z: 1.1, yaw: 0.9 },
  { x: -0.25, z: 0.9, yaw: -0.08 },
  { x: 5.1, z: -2.25, yaw: 0.28 },
];

export const seatsPerFloor = stations.length;

export function stationOf(index: number): Seat {
  return stations[index % seatsPerFloor]!;
}

/** One of `count` seats spread around the oval table, facing its centre. */
export function meetingSeat(index: number, count: number): Seat {
  const angle = (index * 2 * Math.PI) / count;
  const x = 3.85 * Math.sin(angle);
  const z = -2.65 * Math.cos(angle);
  return { x, z, yaw: Math.atan2(-x, -z) };
}

export function identityColor(botId: string): string {
  let hash = 0;
  for (const character of botId) hash = (hash * 31 + character.charCodeAt(0)) >>> 0;
  return botColors[hash % botColors.length]!;
}

export function onFloor({ x, z }: Point): boolean {
  return Number.isFinite(x) && Number.isFinite(z) && Math.abs(x) <= 6.2 && Math.abs(z) <= 4.2;
}

export function distance(from: Point, to: Point): number {
  return Math.hypot(to.x - from.x, to.z - from.z);
}

/** The yaw at which someone standing at `from` faces `to`. */
export function bearing(from: Point, to: Point): number {
  return Math.atan2(to.x - from.x, to.z - from.z);
}

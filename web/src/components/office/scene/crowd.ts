import { type Camera, Group, type Object3D, Vector3 } from "three";
import { identityColor, meetingSeat, type Occupant, type Point, stationOf } from "../layout";
import type { OfficeModels, RobotModel } from "../models/office-models";
import type { Workshop } from "../models/workshop";
import { officePath, returnWalk, type Route } from "../office-path";
import { readPosition, savePosition } from "../positions";
import { type Frame, type Gait, pose, walk, type Walker } from "./motion";

/** `posing`: it may look different in the next frame; `signChanged`: its sign shows or hides in the next frame. */
export type Robot = { model: RobotModel; walker: Walker; posing: boolean; signChanged: boolean };

const STAGGER_SECONDS = 0.12;
const MEETING_SPEED = 1.25;
const OFFICE_SPEED = 3.1;
// Room around a robot's base for all that it may do in place: the head sways, and a sign may float above.
const REACH = 0.8;
const TOP = 2.4;
// Room around the centre of the head for all of it, however it turns, and for its bob since the frame before.
const HEAD_REACH = 0.72;
const EDGE_PX = 2;

/**
 * The rectangle of the canvas, in CSS pixels from its top left, that holds all of the robot, or only all that its
 * head may have covered since the frame before; none off screen.
 */
export function screenArea(
  { walker, model }: Robot,
  camera: Camera,
  width: number,
  height: number,
  { headOnly = false } = {},
): { x: number; y: number; w: number; h: number } | undefined {
  const base = model.root.position;
  const reach = headOnly ? HEAD_REACH : REACH;
  const [low, high] = headOnly
    ? [model.head.position.y - HEAD_REACH, model.head.position.y + HEAD_REACH]
    : [0, TOP];
  const corner = new Vector3();
  let [left, top, right, bottom] = [Infinity, Infinity, -Infinity, -Infinity];
  for (const dx of [-reach, reach])
    for (const dz of [-reach, reach])
      for (const y of [low, high]) {
        corner.set(walker.x + dx, base.y + y, walker.z + dz).project(camera);
        const [x, down] = [((corner.x + 1) / 2) * width, ((1 - corner.y) / 2) * height];
        [left, right, top, bottom] = [
          Math.min(left, x),
          Math.max(right, x),
          Math.min(top, down),
          Math.max(bottom, down),
        ];
      }
  const x = Math.max(0, Math.floor(left) - EDGE_PX);
  const y = Math.max(0, Math.floor(top) - EDGE_PX);
  const w = Math.min(width, Math.ceil(right) + EDGE_PX) - x;
  const h = Math.min(height, Math.ceil(bottom) + EDGE_PX) - y;
  return w > 0 && h > 0 ? { x, y, w, h } : undefined;
}

/** The robots of one room: who is there, where each is going and how each stands. */
export class Crowd {
  readonly group = new Group();
  /** Whether the person may send robots about: not in a meeting, nor on the way back from one. */
  readonly walksFreely: boolean;

  private readonly robots = new Map<string, Robot>();
  private readonly route: Route;
  private readonly gait: Gait;
  private working: string[] = [];
  private gathered = false;

  constructor(
    private readonly workshop: Workshop,
    private readonly models: OfficeModels,
    private readonly meetingSize: number,
    private readonly returning: ReadonlySet<string> | undefined,
  ) {
    this.walksFreely = meetingSize === 0 && !returning;
    this.route = officePath(models.obstacles);
    this.gait = { speed: meetingSize > 0 ? MEETING_SPEED : OFFICE_SPEED, turnOnArrival: !this.walksFreely };
  }

  find(botId: string | undefined): Robot | undefined {
    return botId === undefined ? undefined : this.robots.get(botId);
  }

  /** The bot that `object` is a part of, if any. */
  ownerOf(object: Object3D | null): string | undefined {
    return object
      ? ((object.userData.botId as string | undefined) ?? this.ownerOf(object.parent))
      : undefined;
  }

  update(rows: readonly Occupant[], gathered: boolean): void {
    for (const [botId, { model }] of this.robots) {
      if (rows.some((row) => row.botId === botId)) continue;
      this.workshop.scrap(model.root);
      this.robots.delete(botId);
    }

    this.gathered = gathered && this.meetingSize > 0;
    rows.forEach(({ botId }, index) => {
      const { walker } = this.robots.get(botId) ?? this.admit(botId, index);
      if (this.gathered && !walker.seated) {
        walker.seated = true;
        walker.path = [meetingSeat(index, this.meetingSize)];
      }
    });
    const working = rows.filter((row) => row.working).map((row) => row.botId);
    // One who starts or stops work looks different in the next frame, if only by the sign above its head.
    for (const [botId, robot] of this.robots)
      if (working.includes(botId) !== this.working.includes(botId)) robot.posing = robot.signChanged = true;
    this.working = working;
  }

  /** Sends a robot as near to `target` as it can get, and remembers the spot at once. */
  send(botId: string, target: Point): void {
    const robot = this.robots.get(botId);
    if (!robot) return;
    const occupied = [...this.robots.values()]
      .filter((other) => other !== robot)
      .map(({ walker }) => walker.path.at(-1) ?? walker);
    const path = this.route(robot.walker, target, occupied);
    const destination = path.at(-1);
    if (!destination) return;
    robot.walker.path = path;
    savePosition(botId, destination);
  }

  /** Whether somebody is on the way somewhere. */
  get walking(): boolean {
    return [...this.robots.values()].some(({ walker }) => walker.path.length > 0);
  }

  /**
   * Poses everyone for a frame. `moved`: somebody changed place; `animated`: another frame is needed; `posed`:
   * the robots that may look different from the frame before.
   */
  advance(frame: Frame): { moved: boolean; animated: boolean; posed: Robot[] } {
    const speaker = this.find(this.working[0])?.walker;
    let moved = false;
    let animated = false;
    const posed: Robot[] = [];
    for (const [botId, robot] of this.robots) {
      const { model, walker } = robot;
      const working = this.working.includes(botId);
      moved = walk(walker, this.gait, frame) || moved;
      const now = pose(walker, working, speaker, frame);
      animated ||= now.animated;
      if (now.animated || robot.posing) posed.push(robot);
      robot.posing = now.animated;

      model.root.position.set(walker.x, now.height, walker.z);
      model.root.rotation.y = walker.heading;
      [model.legs[0].rotation.x, model.legs[1].rotation.x] = now.legs;
      model.head.position.y = now.headHeight;
      model.head.rotation.set(now.headPitch, walker.headYaw, 0);
      model.sleepSign.visible = !working && walker.path.length === 0 && !this.gathered;
    }
    return { moved, animated, posed };
  }

  private admit(botId: string, index: number): Robot {
    const start = this.startOf(botId, index);
    const robot = {
      model: this.models.robot(identityColor(botId)),
      walker: { ...start, heading: start.yaw, stride: 0, seated: false, headYaw: 0 },
      posing: false,
      signChanged: false,
    };
    robot.model.root.userData.botId = botId;
    this.group.add(robot.model.root);
    this.robots.set(botId, robot);
    return robot;
  }

  private startOf(botId: string, index: number): Pick<Walker, "x" | "z" | "yaw" | "path" | "delay"> {
    if (this.meetingSize > 0) {
      const { x, z, yaw } = meetingSeat(index, this.meetingSize);
      return { x: 1.28 * x, z: 1.4 * z, yaw, path: [], delay: (index % 5) * STAGGER_SECONDS };
    }
    const station = stationOf(index);
    const home = readPosition(botId) ?? station;
    if (!this.returning?.has(botId)) return { ...home, yaw: station.yaw, path: [], delay: 0 };
    const { entry, path } = returnWalk(this.route, index, home);
    return { ...entry, yaw: station.yaw, path, delay: index * STAGGER_SECONDS };
  }
}

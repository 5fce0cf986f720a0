import { Group, type Object3D } from "three";
import { identityColor, meetingSeat, type Occupant, type Point, stationOf } from "../layout";
import type { OfficeModels, RobotModel } from "../models/office-models";
import type { Workshop } from "../models/workshop";
import { officePath, returnWalk, type Route } from "../office-path";
import { readPosition, savePosition } from "../positions";
import { type Frame, type Gait, pose, walk, type Walker } from "./motion";

export type Robot = { model: RobotModel; walker: Walker };

const STAGGER_SECONDS = 0.12;
const MEETING_SPEED = 1.25;
const OFFICE_SPEED = 3.1;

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
    this.working = rows.filter((row) => row.working).map((row) => row.botId);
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

  /** Poses everyone for a frame. `moved`: somebody changed place; `animated`: another frame is needed. */
  advance(frame: Frame): { moved: boolean; animated: boolean } {
    const speaker = this.find(this.working[0])?.walker;
    let moved = false;
    let animated = false;
    for (const [botId, { model, walker }] of this.robots) {
      const working = this.working.includes(botId);
      moved = walk(walker, this.gait, frame) || moved;
      const now = pose(walker, working, speaker, frame);
      animated ||= now.animated;

      model.root.position.set(walker.x, now.height, walker.z);
      model.root.rotation.y = walker.heading;
      [model.legs[0].rotation.x, model.legs[1].rotation.x] = now.legs;
      model.head.position.y = now.headHeight;
      model.head.rotation.set(now.headPitch, walker.headYaw, 0);
      model.sleepSign.visible = !working && walker.path.length === 0 && !this.gathered;
    }
    return { moved, animated };
  }

  private admit(botId: string, index: number): Robot {
    const start = this.startOf(botId, index);
    const robot = {
      model: this.models.robot(identityColor(botId)),
      walker: { ...start, heading: start.yaw, stride: 0, seated: false, headYaw: 0 },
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

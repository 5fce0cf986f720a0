import { meetingSeat, stations } from "../layout";
import * as furniture from "./furniture";
import { cycle, palette } from "./palette";
import { Parts } from "./parts";

export const FLOOR_HEIGHT = 0.085;
export const SIGN = { x: -2.35, y: 2.62, z: -4.63, width: 2.32, height: 0.76 };

const HALF_WIDTH = 6.78;
const BACK_WALL_Z = -4.8;
const WALL_HEIGHT = 3.24;
const QUARTER_TURN = Math.PI / 2;

function floor(parts: Parts): void {
  parts.add("box", palette.slab, [13.8, 0.36, 9.85], [0, -0.15, 0]);
  for (let row = 0; row < 16; row++) {
    let left = -HALF_WIDTH;
    for (let plank = 0; left < HALF_WIDTH; plank++) {
      const right = Math.min(HALF_WIDTH, left + (plank === 0 ? 1.15 + 0.83 * (row % 3) : 2.96));
      parts.add(
        "box",
        cycle(palette.planks, row + plank),
        [right - left - 0.02, 0.06, 0.585],
        [(left + right) / 2, FLOOR_HEIGHT - 0.03, -4.53 + row * 0.605],
      );
      left = right;
    }
  }
}

function wall(parts: Parts, length: number): void {
  parts.add("box", palette.wall, [length, WALL_HEIGHT, 0.18], [0, WALL_HEIGHT / 2, 0]);
  parts.add("box", palette.trim, [length + 0.04, 0.08, 0.26], [0, WALL_HEIGHT + 0.04, 0]);
  parts.add("box", palette.frame, [length - 0.02, 0.2, 0.05], [0, 0.18, 0.11]);
}

function cityWindow(parts: Parts): void {
  const sill = 1.3;
  parts.add("box", palette.trim, [4.36, 1.66, 0.06], [0, sill + 0.75, 0.1]);
  parts.add("box", palette.sky, [4.2, 1.5, 0.02], [0, sill + 0.75, 0.13]);
  parts.add("box", palette.trim, [4.5, 0.07, 0.22], [0, sill - 0.07, 0.18]);
  for (const x of [-0.7, 0.7]) parts.add("box", palette.trim, [0.05, 1.5, 0.05], [x, sill + 0.75, 0.17]);

  [0.55, 0.95, 0.7, 1.2, 0.5, 0.85, 1.1, 0.62, 0.9, 0.45].forEach((height, tower) => {
    const x = tower * 0.42 - 1.89;
    parts.add("box", palette.slab, [0.37, height, 0.02], [x, sill + height / 2, 0.145]);
    for (let storey = 1; storey * 0.18 < height - 0.08; storey++) {
      const offset = (tower + storey) % 2 ? 0.08 : -0.08;
      parts.add("box", palette.lamp, [0.06, 0.07, 0.01], [x + offset, sill + storey * 0.18, 0.16]);
    }
  });
}

function backWallDecor(parts: Parts): void {
  parts.add("box", palette.trim, [SIGN.width + 0.1, SIGN.height + 0.1, 0.06], [SIGN.x, SIGN.y, 0.12]);
  [0.52, 1.58].forEach((x, index) => {
    parts.add("box", palette.trim, [0.82, 0.96, 0.05], [x, 2.55, 0.115]);
    parts.add("box", palette.dark, [0.72, 0.86, 0.02], [x, 2.55, 0.14]);
    parts.add(
      "disc",
      cycle(palette.accents, index * 6 + 1),
      [0.32, 0.01, 0.32],
      [x + 0.1, 2.7, 0.155],
      [QUARTER_TURN, 0, 0],
    );
    parts.add(
      "box",
      cycle(palette.accents, index * 2 + 2),
      [0.56, 0.2 + index * 0.14, 0.01],
      [x, 2.38, 0.165],
    );
  });
  for (let slat = 0; slat < 11; slat++) {
    parts.add("box", palette.wood, [0.14, 2.92, 0.08], [3.45 + slat * 0.3, 1.74, 0.13]);
  }
}

function shell(parts: Parts): void {
  floor(parts);
  wall(parts.at(0, BACK_WALL_Z), 13.74);
  backWallDecor(parts.at(0, BACK_WALL_Z));
  wall(parts.at(-HALF_WIDTH, 0.09, QUARTER_TURN), 9.6);
  cityWindow(parts.at(-HALF_WIDTH, -0.9, QUARTER_TURN));
  furniture.bookshelf(parts.at(-6.0, 3.38, QUARTER_TURN));
  furniture.locker(parts.at(5.04, -3.76));
  furniture.locker(parts.at(5.89, -3.76));
  furniture.plant(parts.at(-5.88, -3.77), 1.2);
  furniture.plant(parts.at(5.8, 3.6));
}

function workstations(parts: Parts): void {
  const longDesk = parts.at(-1.39, -2.84);
  furniture.desk(longDesk, 5.77);
  for (const x of [-1.5, 1.55]) furniture.monitor(longDesk.at(x, 0, 0, furniture.DESK_HEIGHT));
  furniture.plant(longDesk.at(0, -0.15, 0, furniture.DESK_HEIGHT), 0.36);

  const pod = parts.at(3.08, 0.54, -0.15);
  furniture.desk(pod, 3.38);
  furniture.monitor(pod.at(-0.2, 0, 0, furniture.DESK_HEIGHT));
  furniture.plant(pod.at(1.2, -0.15, 0, furniture.DESK_HEIGHT), 0.4);

  for (const { x, z, yaw } of stations.slice(0, 3)) furniture.chair(parts.at(x, z - 0.96, yaw));
  furniture.partition(parts.at(2.25, -3.2, QUARTER_TURN), 2.95);
  furniture.partition(parts.at(3.02, -1.73), 1.55);
  furniture.partition(parts.at(-1.17, 2.98, QUARTER_TURN), 3.25);
  furniture.partition(parts.at(-5.26, -0.06), 2.56);
  furniture.plant(parts.at(2.96, -3.89), 0.85);
  furniture.cabinet(parts.at(3.91, -3.98));

  furniture.rug(parts.at(-3.55, 1.99), 3.9, 3.2);
  furniture.sofa(parts.at(-4.87, 1.77, QUARTER_TURN));
  furniture.coffeeTable(parts.at(-2.55, 2.2));
}

function roundtable(parts: Parts, seats: number): void {
  furniture.rug(parts, 10.3, 7.5);
  parts.add("disc", palette.desk, [6.15, 0.12, 3.64], [0, 1, 0]);
  for (const x of [-1.7, 1.7]) parts.add("cylinder", palette.wood, [0.8, 0.86, 0.8], [x, 0.53, 0]);
  parts.add("disc", palette.dark, [0.7, 0.1, 0.7], [0, 1.11, 0]);
  parts.add("disc", palette.glow, [0.36, 0.02, 0.36], [0, 1.165, 0]);

  for (let index = 0; index < seats; index++) {
    const { x, z, yaw } = meetingSeat(index, seats);
    furniture.chair(parts.at(x, z, yaw));
    const pad = parts.at(0.61 * x, 0.49 * z, yaw, 1.06);
    pad.add("rounded", palette.dark, [0.62, 0.04, 0.44], [0, 0.02, 0]);
    pad.add("box", palette.sky, [0.52, 0.01, 0.34], [0, 0.042, 0]);
  }
  furniture.partition(parts.at(-5.25, -3.1, QUARTER_TURN), 3);
  furniture.partition(parts.at(5.25, 1.4, QUARTER_TURN), 2.7);
}

/** The room furnished for a meeting of `meetingSize`, or with workstations when that is 0. */
export function roomParts(meetingSize: number): Parts {
  const parts = new Parts();
  shell(parts);
  if (meetingSize > 0) roundtable(parts, meetingSize);
  else workstations(parts);
  return parts;
}

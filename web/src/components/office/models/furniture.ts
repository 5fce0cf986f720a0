// Each piece is built around the origin, facing +z. Sizes and centres are [x, y, z].
import { cycle, palette } from "./palette";
import type { Parts } from "./parts";

export const DESK_HEIGHT = 1.35;
const DESK_DEPTH = 1.24;
const SIDES = [-1, 1];

export function desk(parts: Parts, width: number): void {
  parts.add("box", palette.desk, [width, 0.1, DESK_DEPTH], [0, DESK_HEIGHT - 0.05, 0]);
  parts.add("box", palette.wood, [width - 0.3, 0.5, 0.06], [0, 0.98, -0.42]);
  parts.add("box", palette.wood, [0.1, 1.17, 1.1], [0.14 - width / 2, 0.67, 0]);

  const drawers = parts.at(width / 2 - 0.45, 0);
  drawers.add("box", palette.wood, [0.7, 1.17, 1.08], [0, 0.67, 0]);
  for (const y of [0.32, 0.68, 1.04]) {
    drawers.add("box", palette.trim, [0.62, 0.31, 0.03], [0, y, 0.55]);
    drawers.add("box", palette.dark, [0.24, 0.035, 0.04], [0, y + 0.06, 0.57]);
  }
}

/** A monitor with keyboard, mouse and mug, standing on a surface at the origin. */
export function monitor(parts: Parts): void {
  parts.add("rounded", palette.frame, [0.5, 0.04, 0.3], [0, 0.02, -0.22]);
  parts.add("box", palette.frame, [0.1, 0.34, 0.06], [0, 0.2, -0.28]);
  parts.add("rounded", palette.dark, [1.3, 0.8, 0.08], [0, 0.66, -0.22]);
  parts.add("box", palette.sky, [1.16, 0.66, 0.01], [0, 0.66, -0.176]);
  [0.5, 0.78, 0.62, 0.36].forEach((length, line) => {
    parts.add("box", palette.glow, [length, 0.05, 0.01], [length / 2 - 0.48, 0.85 - line * 0.125, -0.168]);
  });
  parts.add("rounded", palette.frame, [0.78, 0.04, 0.26], [-0.05, 0.02, 0.28]);
  parts.add("rounded", palette.frame, [0.12, 0.05, 0.18], [0.52, 0.025, 0.28]);
  parts.add("cylinder", palette.light, [0.15, 0.18, 0.15], [-0.82, 0.09, 0.18]);
}

export function chair(parts: Parts): void {
  for (const yaw of [Math.PI / 4, -Math.PI / 4]) {
    parts.add("box", palette.dark, [0.74, 0.06, 0.09], [0, 0.15, 0], [0, yaw, 0]);
  }
  parts.add("cylinder", palette.metal, [0.09, 0.38, 0.09], [0, 0.35, 0]);
  parts.add("rounded", palette.fabric, [0.76, 0.14, 0.66], [0, 0.58, 0]);
  parts.add("box", palette.dark, [0.12, 0.4, 0.05], [0, 0.74, -0.37]);
  parts.add("rounded", palette.fabric, [0.72, 0.6, 0.11], [0, 1.1, -0.36], [-0.08, 0, 0]);
}

export function partition(parts: Parts, length: number): void {
  parts.add("box", palette.fabric, [length - 0.08, 0.92, 0.08], [0, 0.66, 0]);
  parts.add("box", palette.trim, [length, 0.06, 0.12], [0, 1.15, 0]);
  for (const side of SIDES) {
    parts.add("box", palette.trim, [0.07, 1.06, 0.12], [side * (length / 2 - 0.035), 0.61, 0]);
  }
}

export function plant(parts: Parts, scale = 1): void {
  parts.add("cylinder", palette.metal, [0.56 * scale, 0.58 * scale, 0.56 * scale], [0, 0.33 * scale, 0]);
  parts.add("cylinder", palette.dark, [0.47 * scale, 0.02, 0.47 * scale], [0, 0.62 * scale, 0]);
  parts.add("cylinder", palette.wood, [0.06 * scale, 0.8 * scale, 0.06 * scale], [0, scale, 0]);
  for (let leaf = 0; leaf < 9; leaf++) {
    const yaw = leaf * 2.4;
    const reach = (0.27 - leaf * 0.022) * scale;
    parts.add(
      "leaf",
      cycle(palette.leaves, leaf),
      [0.36 * scale, 0.7 * scale, 0.2 * scale],
      [Math.sin(yaw) * reach, (0.98 + leaf * 0.085) * scale, Math.cos(yaw) * reach],
      [0.85 - leaf * 0.08, yaw, 0],
    );
  }
}

export function bookshelf(parts: Parts): void {
  parts.add("box", palette.frame, [1.5, 2.2, 0.05], [0, 1.18, -0.26]);
  for (const side of SIDES) parts.add("box", palette.wood, [0.07, 2.24, 0.58], [side * 0.75, 1.2, 0]);
  [0.16, 0.88, 1.6, 2.32].forEach((y, shelf) => {
    parts.add("box", palette.wood, [1.58, 0.07, 0.6], [0, y, 0]);
    const books = [7, 4, 6][shelf] ?? 0;
    for (let book = 0; book < books; book++) {
      const height = 0.4 + ((book * 5 + shelf) % 4) * 0.045;
      const x = (book * 0.17 - 0.6) * (shelf === 1 ? -1 : 1);
      parts.add(
        "box",
        cycle(palette.accents, book + shelf * 3),
        [0.14, height, 0.38],
        [x, y + 0.035 + height / 2, 0.04],
      );
    }
  });
}

export function locker(parts: Parts): void {
  parts.add("box", palette.wood, [0.81, 2.2, 0.8], [0, 1.18, 0]);
  parts.add("box", palette.trim, [0.71, 2.04, 0.03], [0, 1.2, 0.41]);
  parts.add("box", palette.dark, [0.04, 0.26, 0.04], [0.25, 1.2, 0.44]);
  for (const y of [1.84, 1.94, 2.04]) parts.add("box", palette.frame, [0.4, 0.03, 0.02], [0, y, 0.43]);
}

export function cabinet(parts: Parts): void {
  parts.add("box", palette.wood, [1.15, 0.9, 0.7], [0, 0.53, 0]);
  parts.add("box", palette.desk, [1.21, 0.06, 0.76], [0, 1.01, 0]);
  for (const side of SIDES) {
    parts.add("box", palette.trim, [0.51, 0.76, 0.03], [side * 0.275, 0.54, 0.36]);
    parts.add("box", palette.dark, [0.035, 0.18, 0.04], [side * 0.08, 0.64, 0.38]);
  }
  parts.add("rounded", palette.frame, [0.66, 0.28, 0.48], [0, 1.18, 0]);
  parts.add("box", palette.light, [0.36, 0.015, 0.3], [0, 1.33, 0.04]);
}

export function sofa(parts: Parts): void {
  parts.add("rounded", palette.fabric, [2.3, 0.36, 0.96], [0, 0.34, 0]);
  parts.add("rounded", palette.fabric, [2.3, 0.86, 0.24], [0, 0.72, -0.38]);
  for (const side of SIDES) {
    parts.add("rounded", palette.fabric, [0.24, 0.66, 0.96], [side * 1.12, 0.52, 0]);
    parts.add("rounded", palette.cushion, [0.96, 0.18, 0.72], [side * 0.5, 0.6, 0.1]);
    parts.add("rounded", palette.cushion, [0.94, 0.5, 0.18], [side * 0.5, 0.92, -0.2], [-0.16, 0, 0]);
  }
}

export function coffeeTable(parts: Parts): void {
  parts.add("cylinder", palette.dark, [0.5, 0.05, 0.5], [0, 0.14, 0]);
  parts.add("cylinder", palette.frame, [0.12, 0.44, 0.12], [0, 0.37, 0]);
  parts.add("disc", palette.desk, [1.05, 0.07, 1.05], [0, 0.61, 0]);
  parts.add("box", cycle(palette.accents, 1), [0.3, 0.05, 0.4], [-0.14, 0.67, 0.06], [0, 0.4, 0]);
  parts.add("cylinder", palette.light, [0.13, 0.14, 0.13], [0.24, 0.715, -0.1]);
}

/** Low enough that robots walk over it and a tap on it counts as a tap on the floor. */
export function rug(parts: Parts, width: number, depth: number): void {
  parts.add("box", palette.fabric, [width, 0.02, depth], [0, 0.095, 0]);
  parts.add("box", palette.rug, [width - 0.26, 0.02, depth - 0.26], [0, 0.102, 0]);
}

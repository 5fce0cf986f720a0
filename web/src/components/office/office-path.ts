// Walking routes: a breadth-first search over a grid laid on the floor.
import { distance, type Obstacle, type Point } from "./layout";

const CELLS_PER_UNIT = 5;
const COLUMNS = 63;
const ROWS = 43;
const CENTRE_COLUMN = 31;
const CENTRE_ROW = 21;
const ROBOT_RADIUS = 0.4;
const PERSONAL_SPACE = 1;
const ROOM_HALF_WIDTH = 6.8;
const ROOM_HALF_DEPTH = 4.85;
const FRONT_AISLE_Z = 4;

/** The turning points from `start` to the free spot nearest to `target`; empty when there is nowhere to go. */
export type Route = (start: Point, target: Point, occupied: readonly Point[]) => Point[];

function centreOf(cell: number): Point {
  // Dividing keeps the outermost centres exactly on the floor's edge, where multiplying by 0.2 overshoots it.
  return {
    x: ((cell % COLUMNS) - CENTRE_COLUMN) / CELLS_PER_UNIT,
    z: (Math.floor(cell / COLUMNS) - CENTRE_ROW) / CELLS_PER_UNIT,
  };
}

function cellOf({ x, z }: Point): number {
  return (
    Math.round(z * CELLS_PER_UNIT + CENTRE_ROW) * COLUMNS + Math.round(x * CELLS_PER_UNIT + CENTRE_COLUMN)
  );
}

function* neighboursOf(cell: number): Generator<number> {
  const column = cell % COLUMNS;
  if (cell >= COLUMNS) yield cell - COLUMNS;
  if (cell < COLUMNS * (ROWS - 1)) yield cell + COLUMNS;
  if (column > 0) yield cell - 1;
  if (column < COLUMNS - 1) yield cell + 1;
}

function blocks({ min, max }: Obstacle, { x, z }: Point): boolean {
  return (
    x > min.x - ROBOT_RADIUS &&
    x < max.x + ROBOT_RADIUS &&
    z > min.z - ROBOT_RADIUS &&
    z < max.z + ROBOT_RADIUS
  );
}

/** Follows `cameFrom` back from `end` and keeps the cells where the direction changes, and `end` itself. */
function turningPoints(cameFrom: ReadonlyMap<number, number>, start: number, end: number): Point[] {
  const points: Point[] = [];
  let nextStep = 0;
  for (let cell = end; cell !== start;) {
    const previous = cameFrom.get(cell)!;
    if (cell - previous !== nextStep) points.unshift(centreOf(cell));
    nextStep = cell - previous;
    cell = previous;
  }
  return points;
}

export function officePath(obstacles: readonly Obstacle[]): Route {
  const walkable = Array.from({ length: COLUMNS * ROWS }, (_, cell) => {
    const centre = centreOf(cell);
    return !obstacles.some((obstacle) => blocks(obstacle, centre));
  });

  return (start, target, occupied) => {
    if (Math.abs(target.x) > ROOM_HALF_WIDTH || Math.abs(target.z) > ROOM_HALF_DEPTH) return [];
    const startCell = cellOf(start);
    let best = startCell;
    let bestDistance = distance(start, target);

    // A map visits keys added while it is being walked, so it is also the search queue.
    const cameFrom = new Map([[startCell, startCell]]);
    for (const cell of cameFrom.keys()) {
      const centre = centreOf(cell);
      const remaining = distance(centre, target);
      if (remaining < bestDistance && occupied.every((other) => distance(centre, other) >= PERSONAL_SPACE)) {
        best = cell;
        bestDistance = remaining;
      }
      for (const next of neighboursOf(cell)) {
        if (walkable[next] && !cameFrom.has(next)) cameFrom.set(next, cell);
      }
    }
    return turningPoints(cameFrom, startCell, best);
  };
}

/** The way back from a meeting: in by the front aisle, then to the robot's own spot. */
export function returnWalk(route: Route, index: number, home: Point): { entry: Point; path: Point[] } {
  const entry = { x: index - 0.5, z: FRONT_AISLE_Z };
  const path = route(entry, home, []);
  const end = path.at(-1);
  if (end?.x !== home.x || end.z !== home.z) path.push({ x: home.x, z: home.z });
  return { entry, path };
}

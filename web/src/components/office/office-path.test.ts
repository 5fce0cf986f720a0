import { describe, expect, it } from "vitest";
import { distance, onFloor, stations } from "./layout";
import { roomParts } from "./models/room";
import { officePath, returnWalk } from "./office-path";

const origin = { x: 0, z: 0 };

describe("officePath", () => {
  const open = officePath([]);

  it("keeps only the turning points", () => {
    expect(open(origin, { x: 2, z: 1 }, [])).toEqual([
      { x: 0, z: 1 },
      { x: 2, z: 1 },
    ]);
  });

  it.each([
    ["the same cell", { x: 0.05, z: -0.05 }],
    ["a target outside the room", { x: 6.9, z: 0 }],
  ])("gives no route to %s", (_, target) => {
    expect(open(origin, target, [])).toEqual([]);
  });

  it("stops short of another robot", () => {
    const other = { x: 3, z: 0 };
    expect(distance(open(origin, other, [other]).at(-1)!, other)).toBeCloseTo(1);
  });

  it("goes round an obstacle, and never across the edge of the grid", () => {
    const wall = (halfLength: number) => [{ min: { x: 1, z: -halfLength }, max: { x: 1.1, z: halfLength } }];
    const path = officePath(wall(1.1))(origin, { x: 3, z: 0 }, []);
    expect(path).toEqual([
      { x: 0, z: -1.6 },
      { x: 1.6, z: -1.6 },
      { x: 1.6, z: 0 },
      { x: 3, z: 0 },
    ]);
    expect(officePath(wall(5))(origin, { x: 6.2, z: 0 }, []).at(-1)!.x).toBeLessThan(1);
  });

  it("ends on a spot that can be remembered, even in the far corner", () => {
    expect(onFloor(open(origin, { x: 6.7, z: 4.8 }, []).at(-1)!)).toBe(true);
  });

  it("leads from the front aisle to every station of the furnished office", () => {
    const route = officePath(roomParts(0).obstacles());
    stations.forEach(({ x, z }, index) => {
      const { entry, path } = returnWalk(route, index, { x, z });
      expect(path.at(-1)).toEqual({ x, z });
      expect(distance(route(entry, { x, z }, []).at(-1)!, { x, z })).toBeLessThan(0.2);
    });
  });
});

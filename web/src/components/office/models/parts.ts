import { Box3, Euler, Matrix4, Quaternion, Vector3 } from "three";
import type { Obstacle } from "../layout";

/** Every shape fills the unit cube around the origin; a part's matrix gives it size and place. */
export type Shape = "box" | "rounded" | "cylinder" | "disc" | "leaf";
export type Part = { shape: Shape; color: string; matrix: Matrix4 };
type Triple = readonly [x: number, y: number, z: number];

const ROBOT_CLEARANCE = { bottom: 0.16, top: 1.8 };

/** Collects the parts of a model. It holds only numbers; `Workshop` turns them into something to draw. */
export class Parts {
  constructor(
    readonly list: Part[] = [],
    private readonly origin = new Matrix4(),
  ) {}

  /** The same collection, seen from another origin. */
  at(x: number, z: number, yaw = 0, y = 0): Parts {
    return new Parts(
      this.list,
      this.origin.clone().multiply(new Matrix4().makeRotationY(yaw).setPosition(x, y, z)),
    );
  }

  add(shape: Shape, color: string, size: Triple, centre: Triple, rotation: Triple = [0, 0, 0]): void {
    const local = new Matrix4().compose(
      new Vector3(...centre),
      new Quaternion().setFromEuler(new Euler(...rotation, "YXZ")),
      new Vector3(...size),
    );
    this.list.push({ shape, color, matrix: local.premultiply(this.origin) });
  }

  /** The footprints of the parts that a walking robot would bump into. */
  obstacles(): Obstacle[] {
    return this.list
      .map(({ matrix }) =>
        new Box3().setFromCenterAndSize(new Vector3(), new Vector3(1, 1, 1)).applyMatrix4(matrix),
      )
      .filter(({ min, max }) => max.y > ROBOT_CLEARANCE.bottom && min.y < ROBOT_CLEARANCE.top);
  }
}

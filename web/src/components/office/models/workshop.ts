import {
  BoxGeometry,
  type BufferGeometry,
  CanvasTexture,
  CylinderGeometry,
  Group,
  IcosahedronGeometry,
  InstancedMesh,
  MeshStandardMaterial,
  type Object3D,
  SRGBColorSpace,
} from "three";
import { RoundedBoxGeometry } from "three/addons/geometries/RoundedBoxGeometry.js";
import type { Part, Parts, Shape } from "./parts";

type Disposable = { dispose(): void };

/** Makes and owns the shapes, materials and pictures of one scene, so that they are shared and freed together. */
export class Workshop {
  private readonly owned: Disposable[] = [];
  private readonly materials = new Map<string, MeshStandardMaterial>();
  private readonly shapes: Record<Shape, BufferGeometry> = {
    box: this.own(new BoxGeometry()),
    rounded: this.own(new RoundedBoxGeometry(1, 1, 1, 2, 0.11)),
    cylinder: this.own(new CylinderGeometry(0.5, 0.5, 1, 10)),
    disc: this.own(new CylinderGeometry(0.5, 0.5, 1, 64)),
    leaf: this.own(new IcosahedronGeometry(0.5)),
  };

  own<T extends Disposable>(resource: T): T {
    this.owned.push(resource);
    return resource;
  }

  picture(width: number, height: number, draw: (context: CanvasRenderingContext2D) => void): CanvasTexture {
    const canvas = Object.assign(document.createElement("canvas"), { width, height });
    const context = canvas.getContext("2d");
    if (context) draw(context);
    const texture = this.own(new CanvasTexture(canvas));
    texture.colorSpace = SRGBColorSpace;
    return texture;
  }

  /** One instanced batch for each pair of shape and colour. Give the group to `scrap` when done with it. */
  assemble({ list }: Parts): Group {
    const batches = new Map<string, [Part, ...Part[]]>();
    for (const part of list) {
      const key = part.shape + part.color;
      const batch = batches.get(key);
      if (batch) batch.push(part);
      else batches.set(key, [part]);
    }

    const group = new Group();
    for (const batch of batches.values()) {
      const mesh = new InstancedMesh(
        this.shapes[batch[0].shape],
        this.material(batch[0].color),
        batch.length,
      );
      batch.forEach(({ matrix }, index) => mesh.setMatrixAt(index, matrix));
      mesh.castShadow = mesh.receiveShadow = true;
      group.add(mesh);
    }
    return group;
  }

  scrap(model: Object3D): void {
    model.removeFromParent();
    model.traverse((object) => {
      if (object instanceof InstancedMesh) object.dispose();
    });
  }

  dispose(): void {
    for (const resource of this.owned) resource.dispose();
  }

  private material(color: string): MeshStandardMaterial {
    let material = this.materials.get(color);
    if (!material) {
      material = this.own(new MeshStandardMaterial({ color, roughness: 0.78 }));
      this.materials.set(color, material);
    }
    return material;
  }
}

import { darkTokens } from "@tavix/ui-tokens";
import { ConeGeometry, Group, Mesh, MeshBasicMaterial, RingGeometry } from "three";
import type { Workshop } from "../models/workshop";
import type { Robot } from "./crowd";

/** What points out the selected robot: an arrow above it, a ring below it and a ring where it is going. */
export function createMarkers(workshop: Workshop, inMeeting: boolean, showsDestination: boolean) {
  const material = workshop.own(new MeshBasicMaterial({ color: darkTokens.foreground }));
  const ringShape = workshop.own(new RingGeometry(0.58, 0.64, 48).rotateX(-Math.PI / 2));
  const arrow = new Mesh(workshop.own(new ConeGeometry(0.17, 0.26, 4).rotateX(Math.PI)), material);
  const ring = new Mesh(ringShape, material);
  const destination = new Mesh(ringShape, material);
  destination.scale.setScalar(0.48);
  const group = new Group().add(arrow, ring, destination);

  function follow(robot: Robot | undefined): void {
    group.visible = robot !== undefined;
    if (!robot) return;
    const { x, y, z } = robot.model.root.position;
    arrow.position.set(x, y + 2.17, z);
    ring.position.set(x, inMeeting ? 0.14 : y + 0.05, z);

    const end = showsDestination ? robot.walker.path.at(-1) : undefined;
    destination.visible = end !== undefined;
    if (end) destination.position.set(end.x, 0.133, end.z);
  }

  return { group, follow };
}

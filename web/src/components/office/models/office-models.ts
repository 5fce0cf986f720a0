import { darkTokens } from "@tavix/ui-tokens";
import { Group, Mesh, MeshBasicMaterial, type Object3D, PlaneGeometry, Sprite, SpriteMaterial } from "three";
import type { Obstacle } from "../layout";
import { HIP, robotParts } from "./robot";
import { roomParts, SIGN } from "./room";
import type { Workshop } from "./workshop";

export type RobotModel = { root: Group; head: Group; legs: [Group, Group]; sleepSign: Sprite };

export type OfficeModels = {
  room: Group;
  obstacles: Obstacle[];
  robot(color: string): RobotModel;
};

function companySign(workshop: Workshop): Object3D {
  const map = workshop.picture(512, 168, (context) => {
    context.fillStyle = darkTokens.dialog;
    context.fillRect(0, 0, 512, 168);
    context.fillStyle = darkTokens.foreground;
    context.font = "bold 96px sans-serif";
    context.textAlign = "center";
    context.textBaseline = "middle";
    context.fillText("Tavix", 256, 88);
  });
  const sign = new Mesh(
    workshop.own(new PlaneGeometry(SIGN.width, SIGN.height)),
    workshop.own(new MeshBasicMaterial({ map })),
  );
  sign.position.set(SIGN.x, SIGN.y, SIGN.z);
  return sign;
}

function sleepMaterial(workshop: Workshop): SpriteMaterial {
  const map = workshop.picture(128, 96, (context) => {
    context.fillStyle = darkTokens.foreground;
    context.strokeStyle = darkTokens.background;
    context.lineWidth = 6;
    context.lineJoin = "round";
    [30, 40, 50].forEach((size, index) => {
      const letter = ["Z", 10 + 34 * index, 87 - 21 * index] as const;
      context.font = `bold ${size}px sans-serif`;
      context.strokeText(...letter);
      context.fillText(...letter);
    });
  });
  return workshop.own(new SpriteMaterial({ map, depthWrite: false }));
}

export function officeModels(workshop: Workshop, meetingSize: number): OfficeModels {
  const parts = roomParts(meetingSize);
  const asleep = sleepMaterial(workshop);

  function robot(color: string): RobotModel {
    const { body, head: headParts, leg } = robotParts(color);
    const head = workshop.assemble(headParts);
    const legs: RobotModel["legs"] = [workshop.assemble(leg), workshop.assemble(leg)];
    legs[0].position.set(-HIP.x, HIP.y, 0);
    legs[1].position.set(HIP.x, HIP.y, 0);

    const sleepSign = new Sprite(asleep);
    sleepSign.scale.set(0.68, 0.51, 1);
    sleepSign.position.set(0.48, 2.01, 0);
    return {
      root: new Group().add(workshop.assemble(body), head, ...legs, sleepSign),
      head,
      legs,
      sleepSign,
    };
  }

  return {
    room: workshop.assemble(parts).add(companySign(workshop)),
    obstacles: meetingSize > 0 ? [] : parts.obstacles(),
    robot,
  };
}

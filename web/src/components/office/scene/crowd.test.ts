import { expect, it } from "vitest";
import { officeModels } from "../models/office-models";
import { Workshop } from "../models/workshop";
import { Crowd } from "./crowd";

// Where GL is drawn on the processor, only the robots that posed are painted again; with reduced motion nobody
// sways, so the sign above a robot that starts or stops work would stay as it was.
it("poses a robot in the frame after it starts or stops work, also with reduced motion", () => {
  const workshop = new Workshop();
  const crowd = new Crowd(workshop, officeModels(workshop, 0), 0, undefined);
  const frame = { timeMs: 0, seconds: 0.1, reducedMotion: true };
  const posed = (working: boolean) => {
    crowd.update([{ botId: "ada", name: "Ada", working }], false);
    return [crowd.advance(frame).posed.length, crowd.advance(frame).posed.length];
  };
  expect(posed(false)).toEqual([0, 0]);
  expect(posed(true)).toEqual([1, 0]);
  expect(posed(false)).toEqual([1, 0]);
});

import { expect, it } from "vitest";
import { toPicture } from "./copied-display";

it("turns GL's rows, bottom first and premultiplied, into a picture's, top first and not", () => {
  // Two rows of two pixels: the bottom row opaque, the top row see-through, half and wholly.
  const gl = new Uint8Array([10, 20, 30, 255, 40, 50, 60, 255, 50, 25, 0, 128, 0, 0, 0, 0]);
  const picture = new Uint8ClampedArray(gl.length);
  toPicture(gl, picture, 2, 2);
  expect([...picture]).toEqual([100, 50, 0, 128, 0, 0, 0, 0, 10, 20, 30, 255, 40, 50, 60, 255]);
});

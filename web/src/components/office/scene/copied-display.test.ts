import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { type Area, type Piece, ReadBack, type Size, toPicture } from "./copied-display";

it("turns GL's rows, bottom first and premultiplied, into a picture's, top first and not", () => {
  // Two rows of two pixels: the bottom row opaque, the top row see-through, half and wholly.
  const gl = new Uint8Array([10, 20, 30, 255, 40, 50, 60, 255, 50, 25, 0, 128, 0, 0, 0, 0]);
  const picture = new Uint8ClampedArray(gl.length);
  toPicture(gl, picture, 2, 2);
  expect([...picture]).toEqual([100, 50, 0, 128, 0, 0, 0, 0, 10, 20, 30, 255, 40, 50, 60, 255]);
});

/** A GL whose drawing buffer is one row of `width` opaque pixels, each grey as its `shade`, drawn when told. */
function fakeGl(width: number) {
  const shade = new Array<number>(width).fill(0);
  const fences: { done: boolean }[] = [];
  let lost = false;
  const gl = {
    SIGNALED: 1,
    SYNC_STATUS: 2,
    drawingBufferWidth: width,
    drawingBufferHeight: 1,
    isContextLost: () => lost,
    fenceSync: () => fences[fences.push({ done: false }) - 1],
    flush() {},
    deleteSync() {},
    getSyncParameter: (fence: { done: boolean }) => (fence.done ? 1 : 0),
    readPixels(x: number, _y: number, w: number, _h: number, _f: number, _t: number, into: Uint8Array) {
      for (let at = 0; at < w; ++at) into.set([shade[x + at]!, 0, 0, 255], at * 4);
    },
  };
  return {
    gl: gl as unknown as WebGL2RenderingContext,
    shade,
    fences,
    lose: () => void (lost = true),
  };
}

const shown: { areas: Area[]; shades: number[]; size: Size | undefined }[] = [];
const land = (pieces: Piece[], size: Size | undefined) =>
  shown.push({
    areas: pieces.map(({ area }) => area),
    shades: pieces.flatMap(({ pixels }) => [...pixels.filter((_, at) => at % 4 === 0)]),
    size,
  });
const one = (x: number): Area => ({ x, y: 0, w: 1, h: 1 });

beforeEach(() => void vi.useFakeTimers());
afterEach(() => {
  vi.useRealTimers();
  shown.length = 0;
});

it("shows a frame only once GL has drawn it, as GL then holds it", () => {
  const { gl, shade, fences } = fakeGl(4);
  const reading = new ReadBack(gl, land);
  shade[1] = 7;
  reading.drawn([one(1)]);
  vi.advanceTimersByTime(50);
  expect(shown).toEqual([]);

  fences[0]!.done = true;
  vi.advanceTimersByTime(5);
  expect(shown).toEqual([{ areas: [one(1)], shades: [7], size: undefined }]);
  vi.advanceTimersByTime(50);
  expect(shown).toHaveLength(1);
});

it("lets a frame join the one on its way, and waits for GL at the third, so the picture never falls behind", () => {
  const { gl, shade, fences } = fakeGl(4);
  const reading = new ReadBack(gl, land);
  reading.drawn([one(0)]);
  shade.splice(0, 4, 1, 2, 3, 4);
  reading.drawn([one(2)]);
  // The earlier frame is done, the later not: reading now would wait for the later.
  fences[0]!.done = true;
  vi.advanceTimersByTime(20);
  expect(shown).toEqual([]);
  fences[1]!.done = true;
  vi.advanceTimersByTime(5);
  expect(shown).toEqual([{ areas: [one(0), one(2)], shades: [1, 3], size: undefined }]);

  // Three frames drawn in a row: the third shows them all at once, whole, and resized, without looking again.
  reading.drawn([one(3)]);
  reading.drawn([{ x: 0, y: 0, w: 4, h: 1 }], { width: 4, height: 1 });
  reading.drawn([one(5)]);
  expect(shown.at(-1)).toEqual({
    areas: [{ x: 0, y: 0, w: 4, h: 1 }],
    shades: [1, 2, 3, 4],
    size: { width: 4, height: 1 },
  });
});

it("shows nothing of a lost context", () => {
  const { gl, fences, lose } = fakeGl(2);
  const reading = new ReadBack(gl, land);
  reading.drawn([one(0)]);
  lose();
  fences[0]!.done = true;
  vi.advanceTimersByTime(20);
  reading.drawn([one(1)]);
  vi.advanceTimersByTime(20);
  expect(shown).toEqual([]);
});

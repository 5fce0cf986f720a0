import { expect, it } from "vitest";
import { PieceSlicer, SLICE_MILLISECONDS } from "./slices";

it("parses within each slice's time, the runs nearest the end first, and stops when told", () => {
  let clock = 0;
  const parsed: string[] = [];
  const finished: number[][] = [];
  const slices: (() => void)[] = [];
  const slicer = new PieceSlicer({
    parse: (source) => {
      parsed.push(source);
      clock += 3;
      if (source === "bad") throw new Error("too deep");
      return source.toUpperCase();
    },
    onParsed: (runs) => finished.push(runs),
    now: () => clock,
    later: (slice) => {
      slices.push(slice);
      return () => slices.splice(slices.indexOf(slice), 1);
    },
  });
  const pieces = [
    [0, "first"],
    [0, "second"],
    [0, "a"],
    [0, "b"],
    [1, "c"],
    [1, "bad"],
    [2, "d"],
    [2, "c"],
  ] as const;
  const drawn = pieces.map(([run, source]) => slicer.drawing(run, source));
  // The drawing parses nothing itself.
  expect(drawn).toEqual(Array(8).fill(undefined));
  expect(parsed).toEqual([]);
  slicer.start();
  slicer.start();
  expect(slices).toHaveLength(1);

  const perSlice: number[] = [];
  while (slices.length > 0) {
    const before = parsed.length;
    const started = clock;
    slices.shift()!();
    perSlice.push(parsed.length - before);
    // A piece is begun only while the slice has time left.
    expect(clock - started - 3).toBeLessThan(SLICE_MILLISECONDS);
  }
  expect(perSlice).toEqual([3, 3, 1]);
  expect(parsed).toEqual(["d", "c", "bad", "first", "second", "a", "b"]);
  expect(finished).toEqual([[2, 1], [0]]);
  expect(slicer.drawing(1, "c")).toEqual({ tree: "C" });
  expect(slicer.drawing(1, "bad")).toMatchObject({ failed: new Error("too deep") });

  slicer.want(3, "e");
  slicer.start();
  slicer.stop();
  expect(slices).toHaveLength(0);
  expect(slicer.pending).toBe(true);
});

it("parses the message that asked last first, and each to its end before the one above it", async () => {
  const order: string[] = [];
  const done: Promise<void>[] = [];
  const slicers = ["top", "middle", "bottom"].map((name) => {
    let clock = 0;
    let finish!: () => void;
    done.push(new Promise((resolve) => (finish = resolve)));
    const slicer = new PieceSlicer({
      parse: (source) => {
        order.push(source);
        clock += SLICE_MILLISECONDS;
        return source;
      },
      onParsed: () => !slicer.pending && finish(),
      now: () => clock,
    });
    for (let piece = 0; piece < 3; ++piece) slicer.want(piece, `${name} ${piece}`);
    return slicer;
  });
  // In the order of the page, as the messages' drawings start them.
  for (const slicer of slicers) slicer.start();
  await Promise.all(done);
  expect(order).toEqual(["bottom", "middle", "top"].flatMap((name) => [2, 1, 0].map((n) => `${name} ${n}`)));
});

it("finishes one run a slice when told to", () => {
  const finished: number[][] = [];
  const slicer = new PieceSlicer({
    parse: (source) => source.toUpperCase(),
    runsASlice: 1,
    onParsed: (runs) => finished.push(runs),
    now: () => 0,
  });
  expect([slicer.drawing(0, "a"), slicer.drawing(1, "b"), slicer.drawing(1, "c")]).toEqual([
    undefined,
    undefined,
    undefined,
  ]);
  expect([slicer.slice(), slicer.slice(), slicer.slice()]).toEqual([[1], [0], []]);
  expect(slicer.drawing(1, "c")).toEqual({ tree: "C" });
});

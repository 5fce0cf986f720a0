import { appendFileSync, readdirSync, readFileSync } from "node:fs";

export type Figure = {
  name: string;
  value: number;
  unit: string;
  target: number;
  floor?: number;
  /** What the figure depends on beside the program, such as the machine's load. */
  note?: string;
};

/** The benchmarks' table is printed by tavix-bench, which reads this file. Alone, the figures are printed. */
export function report(figure: Figure): void {
  const file = process.env.TAVIX_BENCH_FIGURES;
  if (file) appendFileSync(file, `${JSON.stringify(figure)}\n`);
  else console.log(figure);
}

export const median = (values: number[]) => values.toSorted((a, b) => a - b)[Math.floor(values.length / 2)]!;

/** The machine's load over the last minute. */
export const loadAverage = () => Number(readFileSync("/proc/loadavg", "utf8").split(" ")[0]);

/** Whether the kernel offers a device that draws GL; without one, the window paints in software. */
function hasGraphicsDevice(): boolean {
  try {
    return readdirSync("/sys/class/drm").some((name) => name.startsWith("renderD"));
  } catch {
    return false;
  }
}

/** For a figure of the window: the load, the highest of those seen while it was measured, and the machine. */
export function windowNote(...loads: number[]): string {
  const machine = hasGraphicsDevice() ? "with a graphics device" : "no graphics card";
  return `${machine}, load ${Math.max(...loads).toFixed(1)}`;
}

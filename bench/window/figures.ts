import { appendFileSync } from "node:fs";

export type Figure = { name: string; value: number; unit: string; target: number; floor?: number };

/** The benchmarks' table is printed by tavix-bench, which reads this file. Alone, the figures are printed. */
export function report(figure: Figure): void {
  const file = process.env.TAVIX_BENCH_FIGURES;
  if (file) appendFileSync(file, `${JSON.stringify(figure)}\n`);
  else console.log(figure);
}

export const median = (values: number[]) => values.toSorted((a, b) => a - b)[Math.floor(values.length / 2)]!;

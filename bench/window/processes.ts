// What a program and the processes that it started hold and take, from /proc.
import { readdirSync, readFileSync } from "node:fs";

// The kernel counts processor time in these.
const ticksPerSecond = 100;

function statFields(id: number): string[] | undefined {
  try {
    const stat = readFileSync(`/proc/${id}/stat`, "utf8");
    // The name, in brackets, may hold spaces; the fields after it start with the state.
    return stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  } catch {
    return undefined;
  }
}

/** The program and every process that it started, such as WebKit's page and network processes. */
export function processTree(root: number): number[] {
  const children = new Map<number, number[]>();
  for (const entry of readdirSync("/proc").filter((name) => /^\d+$/.test(name))) {
    const parent = Number(statFields(Number(entry))?.[1]);
    children.set(parent, [...(children.get(parent) ?? []), Number(entry)]);
  }
  const tree = [root];
  for (let index = 0; index < tree.length; ++index) tree.push(...(children.get(tree[index]!) ?? []));
  return tree;
}

export function proportionalMebibytes(tree: number[]): number {
  let kibibytes = 0;
  for (const id of tree) {
    try {
      kibibytes += Number(/^Pss:\s+(\d+)/m.exec(readFileSync(`/proc/${id}/smaps_rollup`, "utf8"))?.[1] ?? 0);
    } catch {
      // It has ended.
    }
  }
  return kibibytes / 1024;
}

function processorTicks(tree: number[]): Map<number, number> {
  const ticks = new Map<number, number>();
  for (const id of tree) {
    const fields = statFields(id);
    if (fields) ticks.set(id, Number(fields[11]) + Number(fields[12]));
  }
  return ticks;
}

/** The share of one core, in percent, that the program and its processes take while `work` runs. */
export async function shareOfACore<T>(
  root: number,
  work: () => Promise<T>,
): Promise<{ share: number; result: T }> {
  const tree = processTree(root);
  const before = processorTicks(tree);
  const start = performance.now();
  const result = await work();
  const after = processorTicks(tree);
  const used = [...after].reduce((sum, [id, ticks]) => sum + ticks - (before.get(id) ?? 0), 0);
  return { share: (100 * used) / ticksPerSecond / ((performance.now() - start) / 1000), result };
}

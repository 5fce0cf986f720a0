// The real window beside an empty WebKitGTK one, on a display of its own: how soon each shows its first
// screen, the memory that each holds then, and the processor time that each takes when left alone.
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "vitest";
import { useDesktop } from "../../tests/window/harness/desktop";
import { launch, type Program, programPath } from "../../tests/window/harness/program";
import { median, report } from "./figures";

const desktop = useDesktop();

const runs = 3;
const settleMilliseconds = 3_000;
const idleMilliseconds = 20_000;
// What the program shows first on a new installation.
const firstScreenText = "Connect your AI";
// The kernel counts processor time in these.
const ticksPerSecond = 100;

const sleep = (milliseconds: number) => new Promise((resolve) => setTimeout(resolve, milliseconds));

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
function processTree(root: number): number[] {
  const children = new Map<number, number[]>();
  for (const entry of readdirSync("/proc").filter((name) => /^\d+$/.test(name))) {
    const parent = Number(statFields(Number(entry))?.[1]);
    children.set(parent, [...(children.get(parent) ?? []), Number(entry)]);
  }
  const tree = [root];
  for (let index = 0; index < tree.length; ++index) tree.push(...(children.get(tree[index]!) ?? []));
  return tree;
}

function proportionalMebibytes(tree: number[]): number {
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

/**
 * When the page first showed `text`, in milliseconds since the epoch. The empty page notes that itself. The
 * program's is seen at the first frame after WebDriver could reach the page, which may be a little late.
 */
function shownAt(program: Program, text: string): Promise<number> {
  return program.page.evaluate(async (text) => {
    const shown = () => (window as { shownAt?: number }).shownAt;
    if (!text) {
      while (!shown()) await new Promise(requestAnimationFrame);
      return shown()!;
    }
    while (!document.body.innerText.includes(text)) await new Promise(requestAnimationFrame);
    await new Promise(requestAnimationFrame);
    return performance.timeOrigin + performance.now();
  }, text);
}

type Measured = { firstScreen: number; memory: number; idleShare: number };

async function measure(program: string, text: string, measureIdle: boolean): Promise<Measured> {
  const running = await launch(desktop, { program, shell: false });
  const firstScreen = (await shownAt(running, text)) - running.launchedAt;
  await sleep(settleMilliseconds);
  const memory = proportionalMebibytes(processTree(running.pid));
  let idleShare = 0;
  if (measureIdle) {
    const before = processorTicks(processTree(running.pid));
    const start = performance.now();
    await sleep(idleMilliseconds);
    const after = processorTicks(processTree(running.pid));
    const used = [...after].reduce((sum, [id, ticks]) => sum + ticks - (before.get(id) ?? 0), 0);
    idleShare = (100 * used) / ticksPerSecond / ((performance.now() - start) / 1000);
  }
  await running.quit();
  return { firstScreen, memory, idleShare };
}

test("the window beside an empty one", async () => {
  const empty: Measured[] = [];
  const window: Measured[] = [];
  // Taken in turns, so that a busy moment of the machine weighs on both alike.
  for (let run = 0; run < runs; ++run) {
    empty.push(await measure(programPath("tavix-empty-window"), "", run === 0));
    window.push(await measure(programPath("tavix-desktop"), firstScreenText, run === 0));
  }
  const emptyScreen = median(empty.map((run) => run.firstScreen));
  const emptyMemory = median(empty.map((run) => run.memory));
  report({
    name: "window: from start to first screen",
    value: median(window.map((run) => run.firstScreen)),
    unit: "ms",
    target: 2 * emptyScreen,
    floor: emptyScreen,
  });
  report({
    name: "window: memory at first screen (PSS, all processes)",
    value: median(window.map((run) => run.memory)),
    unit: "MiB",
    target: 1.5 * emptyMemory,
    floor: emptyMemory,
  });
  report({
    name: "window: left alone, share of one core",
    value: window[0]!.idleShare,
    unit: "%",
    target: 1,
    floor: empty[0]!.idleShare,
  });
});

// The built interface, beside the programs. A word that only each library's own code holds.
const interfaceFolder = join(programPath(""), "../apps/desktop/context/interface/dist");
const onFirstUse = { "three.js": "WebGLRenderer", Mermaid: "flowchart-v2" };

test("three.js and Mermaid wait for their first use", () => {
  const page = readFileSync(join(interfaceFolder, "index.html"), "utf8");
  // The page's script and every module that it imports, which the page preloads.
  const modules = [...page.matchAll(/(?:src|href)="\/(assets\/[^"]+\.js)"/g)].map((match) =>
    readFileSync(join(interfaceFolder, match[1]!), "utf8"),
  );
  for (const [library, word] of Object.entries(onFirstUse)) {
    report({
      name: `window: modules of the first screen that hold ${library}`,
      value: modules.filter((module) => module.includes(word)).length,
      unit: "modules",
      target: 0,
    });
  }
});

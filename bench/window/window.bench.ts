// The real window beside an empty WebKitGTK one, on a display of its own: how soon each shows its first
// screen, the memory that each holds then, and the processor time that each takes when left alone.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "vitest";
import { useDesktop } from "../../tests/window/harness/desktop";
import { framesAskedFor } from "../../tests/window/harness/frames";
import { launch, type Program, programPath } from "../../tests/window/harness/program";
import { MODEL_NAME, startModel } from "../../tests/browser/harness/model";
import { loadAverage, median, report, windowNote } from "./figures";
import { until } from "../../tests/window/harness/wait";
import { processTree, proportionalMebibytes, shareOfACore } from "./processes";
import { connectScriptedModel } from "../../tests/window/harness/model";
import { showRunningPlan } from "../../tests/window/harness/running-plan";

const desktop = useDesktop();

const runs = 3;
const settleMilliseconds = 3_000;
const idleMilliseconds = 20_000;
// What the program shows first on a new installation.
const firstScreenText = "Connect your AI";

const sleep = (milliseconds: number) => new Promise((resolve) => setTimeout(resolve, milliseconds));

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

type Measured = { firstScreen: number; memory: number; idleShare: number; load: number };

async function measure(program: string, text: string, measureIdle: boolean): Promise<Measured> {
  const load = loadAverage();
  const running = await launch(desktop, { program, shell: false });
  const firstScreen = (await shownAt(running, text)) - running.launchedAt;
  await sleep(settleMilliseconds);
  const memory = proportionalMebibytes(processTree(running.pid));
  const idleShare = measureIdle ? (await shareOfACore(running.pid, () => sleep(idleMilliseconds))).share : 0;
  await running.quit();
  return { firstScreen, memory, idleShare, load: Math.max(load, loadAverage()) };
}

// The empty window's share of a core when left alone, which nothing can take less of.
let emptyIdleShare = 0;

test("the window beside an empty one", async () => {
  const empty: Measured[] = [];
  const window: Measured[] = [];
  // Taken in turns, so that a busy moment of the machine weighs on both alike.
  for (let run = 0; run < runs; ++run) {
    empty.push(await measure(programPath("tavix-empty-window"), "", run === 0));
    window.push(await measure(programPath("tavix-desktop"), firstScreenText, run === 0));
  }
  emptyIdleShare = empty[0]!.idleShare;
  const note = windowNote(...[...empty, ...window].map((run) => run.load));
  const emptyScreen = median(empty.map((run) => run.firstScreen));
  const emptyMemory = median(empty.map((run) => run.memory));
  report({
    name: "window: from start to first screen",
    value: median(window.map((run) => run.firstScreen)),
    unit: "ms",
    target: 2 * emptyScreen,
    floor: emptyScreen,
    note,
  });
  report({
    name: "window: memory at first screen (PSS, all processes)",
    value: median(window.map((run) => run.memory)),
    unit: "MiB",
    target: 1.5 * emptyMemory,
    floor: emptyMemory,
    note,
  });
  report({
    name: "window: left alone, share of one core",
    value: window[0]!.idleShare,
    unit: "%",
    target: 1,
    floor: empty[0]!.idleShare,
    note: windowNote(empty[0]!.load, window[0]!.load),
  });
});

const agents = 5;
const toolEveryMilliseconds = 600;
const officeMilliseconds = 10_000;

type OfficeCost = { share: number; framesPerSecond: number; note: string };

/** What the program takes while the office is shown, and the frames that the page asks for meanwhile. */
async function officeCost(program: Program): Promise<OfficeCost> {
  const load = loadAverage();
  const { share, result: frames } = await shareOfACore(program.pid, () =>
    program.page.evaluate(framesAskedFor, officeMilliseconds),
  );
  return {
    share,
    framesPerSecond: frames / (officeMilliseconds / 1000),
    note: windowNote(load, loadAverage()),
  };
}

// Agents at work: each turn calls a tool every 600 ms until the benchmark lets it finish.
test("the office idle and with agents at work", async () => {
  let finishing = false;
  const model = await startModel(({ tools }) => {
    const list = tools?.find(({ function: { name } }) => name === "filesystem_list_dir");
    if (!list) return { text: "[]" };
    if (finishing) return { text: "Done." };
    return { text: [sleep(toolEveryMilliseconds)], tool: { name: list.function.name, arguments: {} } };
  });
  const program = await launch(desktop);
  const { page } = program;
  await connectScriptedModel(page, model.baseUrl);
  const setup = { role: "Clerk", duties: "Files things.", boundaries: "Spends no money." };
  const threads: string[] = [];
  for (let agent = 0; agent < agents; ++agent) {
    const bot = await page.invoke<{ id: string }>("chat_bot_create", {
      name: `Agent ${agent}`,
      ...setup,
      model: MODEL_NAME,
    });
    threads.push((await page.invoke<{ id: string }>("chat_thread_create", { botId: bot.id })).id);
  }
  await page.evaluate(() => {
    localStorage.setItem("tavix.ai-onboarding.seen", "1");
    location.hash = "#/";
    location.reload();
  });
  await until("the office", () => page.evaluate(() => document.querySelector("canvas") !== null));
  await sleep(settleMilliseconds);
  const work = (threadId: string) => page.invoke("chat_send", { threadId, content: "Keep filing." });

  const idle = await officeCost(program);
  await work(threads[0]!);
  await sleep(settleMilliseconds);
  const one = await officeCost(program);
  await Promise.all(threads.slice(1).map(work));
  await sleep(settleMilliseconds);
  const five = await officeCost(program);
  finishing = true;
  await until(
    "the turns' end",
    async () => (await page.invoke<string[]>("chat_running_threads")).length === 0,
  );
  await program.quit();

  const shares = { idle: 1, "one agent working": 50, "five agents working": 150 };
  [idle, one, five].forEach((cost, index) => {
    const [state, target] = Object.entries(shares)[index]!;
    report({
      name: `office, ${state}: share of one core`,
      value: cost.share,
      unit: "%",
      target,
      note: `${cost.note}; the empty window alone: ${emptyIdleShare.toFixed(1)} %`,
    });
    report({
      name: `office, ${state}: frames painted a second`,
      value: cost.framesPerSecond,
      unit: "frames",
      // None while nothing moves; at most about 31 otherwise.
      target: index === 0 ? 0 : 32,
      note: cost.note,
    });
  });
});

// The plan's page while two missions run, beside the office at the same moment: the page's in-progress labels
// step in frames of the whole page, which cost most where GL is drawn in software.
test("the plan page with two missions running, beside the office", async () => {
  const program = await showRunningPlan(desktop);
  await sleep(settleMilliseconds);
  const plan = await officeCost(program);
  await program.page.evaluate(() => void (location.hash = "#/"));
  await until("the office", () => program.page.evaluate(() => document.querySelector("canvas") !== null));
  await sleep(settleMilliseconds);
  const office = await officeCost(program);
  await program.quit();
  report({
    name: "plan page, two missions running: share of one core",
    value: plan.share,
    unit: "%",
    target: office.share,
    note: `${plan.note}; the office at the same moment: ${office.share.toFixed(1)} %`,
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

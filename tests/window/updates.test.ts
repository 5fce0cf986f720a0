import { appendFileSync, copyFileSync, mkdirSync, readdirSync, readFileSync, statSync } from "node:fs";
import { dirname, join } from "node:path";
import { beforeAll, expect, test } from "vitest";
import { useDesktop } from "./harness/desktop";
import { serve } from "./harness/http";
import { dataFolder, launch, type Program, programPath, sourcePath } from "./harness/program";
import { until } from "./harness/wait";

type UpdateState = { phase: string; message?: string; availableVersion?: string; percent?: number };

const desktop = useDesktop();
let publicKey: string;
let installedHome: string;
let feed: { version: string; platforms: Record<string, { url: string }> };
let archive: Buffer;

beforeAll(async () => {
  const [programs, release] = [desktop.newFolder(), desktop.newFolder()];
  installedHome = desktop.newFolder();
  copyFileSync(programPath("tavix-desktop-updatable"), join(programs, "tavix-desktop"));
  for (const name of ["skerv-windows", "tavix-browser-host"])
    copyFileSync(programPath(name), join(programs, name));
  await desktop.run("minisign", "-G", "-W", "-p", `${release}/key.pub`, "-s", `${release}/key`);
  const options = [
    "--from",
    programs,
    "--version",
    "99.0.0",
    "--companion-key",
    `${release}/key`,
    "--sign",
    `${release}/key`,
    "--output",
    release,
  ];
  await desktop.run("env", `HOME=${installedHome}`, sourcePath("scripts/package"), "--install", ...options);

  publicKey = readFileSync(`${release}/key.pub`, "utf8");
  feed = JSON.parse(readFileSync(`${release}/latest.json`, "utf8"));
  archive = readFileSync(join(release, Object.values(feed.platforms)[0]!.url));
});

/** Starts a copy of the installed program that differs from the package's. `answer` gives nothing to hang. */
async function launchOldProgram(answer: (isFeed: boolean) => string | Buffer | undefined) {
  const folder = join(desktop.newFolder(), "old programs");
  const file = join(folder, "tavix-desktop");
  mkdirSync(folder);
  copyFileSync(join(installedHome, ".local/bin/tavix-desktop"), file);
  appendFileSync(file, "old");
  const files = () => readdirSync(folder).map((name) => [name, statSync(join(folder, name)).size]);
  const before = files();

  const origin = await serve(({ url }, response) => {
    const body = answer(url === "/latest.json");
    if (body) response.end(body);
  });
  const env = { TAVIX_UPDATE_FEED: `${origin}/latest.json`, TAVIX_UPDATE_PUBLIC_KEY: publicKey };
  const program = await launch(desktop, { program: file, env });
  return { program, file, expectUntouched: () => expect(files()).toEqual(before) };
}

const stateIn = (phase: string, { page }: Program) =>
  until(`the phase ${phase}`, async () => {
    const state = await page.invoke<UpdateState>("update_state");
    return state.phase === phase ? state : null;
  });

/** What stops the least piece of work: the gate, or else this platform. */
const refusalOfWork = ({ page }: Program) =>
  page.invoke("computer_execute", { call: { id: "1", name: "computer.mouse", arguments: {} } }).catch(String);

test("installing gives the user a desktop entry with an icon", () => {
  const share = join(installedHome, ".local/share");
  expect(readFileSync(`${share}/applications/com.tavix.desktop.desktop`, "utf8")).toContain(
    `Exec="${installedHome}/.local/lib/tavix/tavix-desktop" %u`,
  );
  expect(readdirSync(`${share}/icons/hicolor/128x128/apps`)).toEqual(["com.tavix.desktop.png"]);
});

test("a signed package replaces the program, which starts again", async () => {
  let isOffered = false;
  const { program, file } = await launchOldProgram((isFeed) => {
    if (isFeed) return JSON.stringify(isOffered ? feed : { version: "0.0.1" });
    isOffered = false;
    return archive;
  });
  await stateIn("up-to-date", program);
  isOffered = true;
  // The page may be gone before it has answered.
  await program.page.invoke("update_check").catch(() => {});

  const read = (name: string) => readFileSync(join(dataFolder(program.home), name), "utf8");
  await expect.poll(() => read("logs/tavix.log").match(/is starting/g)).toHaveLength(2);
  await expect.poll(() => read("updates.json")).toBe('{"availableVersion":null}');
  await expect.poll(() => program.isVisible()).toBe(true);
  expect(readFileSync(file).equals(readFileSync(join(installedHome, ".local/bin/tavix-desktop")))).toBe(true);
  expect(readdirSync(dirname(file))).toEqual(readdirSync(join(installedHome, ".local/lib/tavix")));
  expect(readdirSync(dirname(file))).toContain("skerv-windows.minisig");
  expect(statSync(`/proc/${program.pid}/exe`).ino).toBe(statSync(file).ino);
  expect(await program.quit()).toBe(0);
});

test("a package with one byte flipped touches nothing, and its progress reaches the page in order", async () => {
  const damaged = Buffer.from(archive);
  damaged[damaged.length >> 1]! ^= 1;
  const { program, expectUntouched } = await launchOldProgram((isFeed) =>
    isFeed ? JSON.stringify(feed) : damaged,
  );
  expect((await stateIn("error", program)).message).toBe("the signature does not verify");
  expect(await refusalOfWork(program)).toContain("Update tavix before continuing.");

  const recorded = await program.page.record<UpdateState>("update://state");
  await program.page.invoke("update_check");
  await expect.poll(async () => (await recorded()).at(-1)?.phase).toBe("error");
  const states = await recorded();
  const percents = states.flatMap(({ percent }) => percent ?? []);
  expect(states.map(({ phase }) => phase)).toEqual([
    "checking",
    "available",
    ...percents.map(() => "downloading"),
    "error",
  ]);
  expect(percents).toEqual([0, ...percents.slice(1, -1).toSorted((a, b) => a - b), 100]);
  expectUntouched();
});

test("a package replayed under a newer version touches nothing and holds no work back", async () => {
  const replay = JSON.stringify({ ...feed, version: "100.0.0" });
  const { program, expectUntouched } = await launchOldProgram((isFeed) => (isFeed ? replay : archive));
  expect((await stateIn("error", program)).message).toBe("the signature is for another release");
  expect(await refusalOfWork(program)).toContain("not implemented for this platform");
  expectUntouched();
});

test("a feed that never answers does not lock the program", async () => {
  const { program } = await launchOldProgram(() => undefined);
  await stateIn("error", program);
  expect(await refusalOfWork(program)).toContain("not implemented for this platform");
  await program.page.waitForText("Connect your AI");
});

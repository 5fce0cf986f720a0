import { spawn } from "node:child_process";
import { once } from "node:events";
import { cpSync, lstatSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { DatabaseSync } from "node:sqlite";
import { expect, onTestFinished, test } from "vitest";
import { type Environment, useDesktop } from "./harness/desktop";
import { dataFolder, launch, type Program, programPath } from "./harness/program";
import { until } from "./harness/wait";

const desktop = useDesktop();

const sizeOf = ({ page }: Program) => page.evaluate(() => [innerWidth, innerHeight]);
const resize = async (width: number, height: number) =>
  desktop.run("xdotool", "windowsize", await desktop.findWindow("tavix"), `${width}`, `${height}`);

async function hide(program: Program) {
  await program.closeWindow();
  await expect.poll(() => program.isVisible()).toBe(false);
}

test("opens at 1440 by 900, cannot be made too small, and comes back as it was left", async () => {
  const first = await launch(desktop);
  await expect.poll(() => sizeOf(first)).toEqual([1440, 900]);
  await first.page.waitForText("Connect your AI");
  await first.page.evaluate(() => localStorage.setItem("kept", "yes"));
  await resize(300, 750);
  await expect.poll(() => sizeOf(first)).toEqual([1024, 750]);
  expect(await first.quit()).toBe(0);
  expect(readFileSync(join(dataFolder(first.home), "logs/tavix.log"), "utf8")).toContain("is starting");

  const second = await launch(desktop, { home: first.home });
  await expect.poll(() => sizeOf(second)).toEqual([1024, 750]);
  expect(await second.page.evaluate(() => localStorage.getItem("kept"))).toBe("yes");
});

test("closing hides the window, or quits once background mode is off", async () => {
  const first = await launch(desktop);
  await hide(first);
  expect(await first.page.invoke("background_set", { enabled: false })).toBe(false);
  await first.quit();

  const second = await launch(desktop, { home: first.home });
  await second.closeWindow();
  await expect.poll(() => second.exitCode()).toBe(0);
});

test("a second launch hands over its link and brings the window back", async () => {
  const program = await launch(desktop);
  const links = await program.page.record("tvix://deep-link");
  await hide(program);

  await desktop.run(programPath("tavix-desktop"), "--other", "tvix://open?thread=1", "https://example.com");
  await desktop.waitForFocus("tavix");
  // And as a browser would start it, through the handler that the program registered.
  await until("the handler", () =>
    desktop.run("env", `HOME=${program.home}`, "gio", "open", "tvix://second").then(() => true),
  );
  await expect.poll(links).toEqual([["tvix://open?thread=1"], ["tvix://second"]]);
});

// A refused start shows a dialog where there is a display, and writes standard error with what to do about it,
// and ends once the user has read it.
async function expectRefusal(env: Environment, reason: string, advice = "") {
  const refused = spawn(programPath("tavix-desktop"), { env: { ...desktop.env, ...env } });
  onTestFinished(() => void refused.kill("SIGKILL"));
  let errors = "";
  refused.stderr.on("data", (chunk) => (errors += chunk));
  const ended = once(refused, "exit");

  const dialog = await until("the dialog", () =>
    desktop.run("xdotool", "search", "--onlyvisible", "--pid", `${refused.pid}`).catch(() => ""),
  );
  expect(await desktop.run("xdotool", "getwindowname", dialog)).toBe("tavix");
  await expect.poll(() => errors).toContain(reason);
  await expect.poll(() => errors).toContain(advice);
  await desktop.run("xdotool", "windowactivate", "--sync", dialog);
  await desktop.press("Return");
  expect(await ended).toEqual([1, null]);
}

test("a launch that cannot reach the running program leaves its data alone, and says why", async () => {
  const { home } = await launch(desktop);
  const elsewhere = { HOME: home, DBUS_SESSION_BUS_ADDRESS: "unix:path=/nonexistent" };
  await expectRefusal(elsewhere, "tavix is already running in another session");
});

test("a start that cannot begin says why, in a dialog and on standard error, with what to do", async () => {
  const notAFolder = desktop.newFolder();
  mkdirSync(join(notAFolder, ".local/share"), { recursive: true });
  writeFileSync(dataFolder(notAFolder), "");
  await expectRefusal(
    { HOME: notAFolder },
    "failed to create app data directory: File exists (os error 17)",
    "Make sure that it is a folder of yours",
  );

  const used = await launch(desktop);
  expect(await used.quit()).toBe(0);
  // Copies of a data folder that was used, each to be spoilt in its own way.
  const copyOf = (name: string) => {
    const home = join(desktop.newFolder(), name);
    cpSync(used.home, home, { recursive: true });
    return { home, file: (file: string) => join(dataFolder(home), file) };
  };
  const [newer, damaged, announcements] = ["newer", "damaged", "announcements"].map(copyOf) as [
    ReturnType<typeof copyOf>,
    ReturnType<typeof copyOf>,
    ReturnType<typeof copyOf>,
  ];
  const later = "INSERT INTO schema_migrations VALUES (99999, 'later', '')";
  const database = new DatabaseSync(newer.file("chat.db"));
  database.exec(later);
  database.close();
  await expectRefusal(
    { HOME: newer.home },
    "chat store init failed: migration 99999 was applied by a newer version of the program",
    "was last used by a newer version of tavix. Install that version again.",
  );

  // Where a file of the folder is damaged, the folder itself is sound, and its file is what to mend.
  const garbage = "not a database ".repeat(100);
  writeFileSync(damaged.file("chat.db"), garbage);
  await expectRefusal(
    { HOME: damaged.home },
    "chat store init failed: error returned from database: (code: 26) file is not a database",
    `The file chat.db in ${dataFolder(damaged.home)} is damaged: put a saved copy of it in its place, or move it`,
  );
  writeFileSync(announcements.file("announcements.db"), garbage);
  await expectRefusal(
    { HOME: announcements.home },
    "Could not access announcement history.",
    `tavix could not open the file announcements.db in ${dataFolder(announcements.home)}; its log`,
  );
});

test("whatever the file mode mask, nothing in the data folder is open to others", async () => {
  const program = await launch(desktop, { umask: "000" });
  await program.page.evaluate(() => localStorage.setItem("kept", "yes"));
  expect(await program.quit()).toBe(0);

  const folder = dataFolder(program.home);
  const entries = ["", ...readdirSync(folder, { recursive: true, encoding: "utf8" })];
  const stats = entries.map((entry) => [entry, lstatSync(join(folder, entry))] as const);
  expect(stats.map(([entry]) => entry)).toEqual(expect.arrayContaining(["webview", "tray/tavix-tray.png"]));
  const open = stats.filter(([, stat]) => !stat.isSymbolicLink() && stat.mode & 0o077);
  expect(open.map(([entry, stat]) => `${entry} ${(stat.mode & 0o777).toString(8)}`)).toEqual([]);
});

test("the shortcut summons the window, after a refused change and after a restart", async () => {
  const accelerator = "CmdOrCtrl+Alt+Space";
  async function expectSummons(program: Program) {
    const summons = await program.page.record("tvix://summon");
    await hide(program);
    await desktop.press("ctrl+alt+space");
    await desktop.waitForFocus("tavix");
    await expect.poll(summons).toEqual([null]);
  }

  const first = await launch(desktop);
  const set = (accelerator: string) => first.page.invoke("global_shortcut_set", { accelerator });
  expect(await set(` ${accelerator} `)).toBe(accelerator);
  await expect(set("Ctrl+Nonsense")).rejects.toThrow("is not a key combination");
  await expect(set("Alt+F4")).rejects.toThrow("is taken by another program");
  expect(await first.page.invoke("global_shortcut_get")).toBe(accelerator);
  await expectSummons(first);
  await first.quit();

  await expectSummons(await launch(desktop, { home: first.home }));
});

test("the tray's menu opens the window and quits", async () => {
  const program = await launch(desktop);
  const menu = ["--session", "-d", "com.tavix.desktop", "-o", "/org/ayatana/NotificationItem/tavix/Menu"];
  const call = (method: string, ...args: string[]) =>
    desktop.run("gdbus", "call", ...menu, "-m", `com.canonical.dbusmenu.${method}`, ...args);
  const layout = await until("the menu", () => call("GetLayout", "0", "1", "['label']"));
  const choose = (label: string) =>
    call("Event", layout.match(`(\\d+), {'label': <'${label}'>`)![1]!, "clicked", "<0>", "0");

  await hide(program);
  await choose("Open tavix");
  await desktop.waitForFocus("tavix");
  // The program may be gone before it has answered.
  await choose("Quit").catch(() => {});
  await expect.poll(() => program.exitCode()).toBe(0);
});

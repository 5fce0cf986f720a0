import { readFileSync } from "node:fs";
import { join } from "node:path";
import { expect, test } from "vitest";
import { useDesktop } from "./harness/desktop";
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

test("a launch that cannot reach the running program leaves its data alone", async () => {
  const { home } = await launch(desktop);
  const elsewhere = [`HOME=${home}`, "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"];
  await expect(desktop.run("env", ...elsewhere, programPath("tavix-desktop"))).rejects.toThrow(
    "already running",
  );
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

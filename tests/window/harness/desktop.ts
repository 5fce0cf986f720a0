import { type ChildProcess, execFile, spawn } from "node:child_process";
import { once } from "node:events";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { afterAll, beforeAll } from "vitest";
import { until } from "./wait";

export type Environment = Record<string, string>;

/** Ends a process that was started detached, with everything that it started. */
export function killGroup(child: ChildProcess, signal: NodeJS.Signals = "SIGKILL"): void {
  try {
    if (child.pid) process.kill(-child.pid, signal);
  } catch {
    // It has already gone.
  }
}

/** A private X display with a window manager, a session bus and an unlocked keyring. */
export class Desktop {
  private folder = "";
  private readonly services: ChildProcess[] = [];
  env: Environment = {};

  async start(): Promise<void> {
    this.folder = mkdtempSync(join(tmpdir(), "tavix-window-"));
    this.env = {
      PATH: process.env.PATH ?? "",
      LANG: "C.UTF-8",
      HOME: this.newFolder(),
      XDG_RUNTIME_DIR: this.newFolder(),
      NO_AT_BRIDGE: "1",
      GIO_USE_VFS: "local",
      GSETTINGS_BACKEND: "memory",
    };
    const screen = ["-screen", "0", "1920x1200x24", "-nolisten", "tcp", "-noreset"];
    this.env.DISPLAY = `:${await firstLine(this.service("Xvfb", "-displayfd", "1", ...screen))}`;
    const bus = this.service(
      "dbus-daemon",
      `--config-file=${join(import.meta.dirname, "bus.conf")}`,
      "--print-address",
    );
    this.env.DBUS_SESSION_BUS_ADDRESS = await firstLine(bus);
    // The first synthetic key press switches the display to the keymap of the test keyboard. The window manager
    // answers a new keymap by dropping its shortcuts and grabbing them again, and a key that comes in between goes
    // to the window, so that Alt+F4 would not close it. The switch therefore comes before the window manager.
    await this.press("shift");
    this.service("openbox");
    this.service("gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets").stdin?.end(
      "test",
    );

    await until("the window manager", async () =>
      (await this.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK")).includes("window id"),
    );
    await until("the keyring", async () => (await this.busNames()).includes("org.freedesktop.secrets"));
  }

  stop(): void {
    for (const service of this.services.toReversed()) killGroup(service, "SIGTERM");
    rmSync(this.folder, { recursive: true, force: true, maxRetries: 10 });
  }

  /** An empty folder that lasts as long as the desktop. */
  newFolder(): string {
    return mkdtempSync(join(this.folder, "folder-"));
  }

  /** Runs a program on this desktop to its end and answers its output. */
  async run(program: string, ...args: string[]): Promise<string> {
    return (await promisify(execFile)(program, args, { env: this.env })).stdout.trim();
  }

  /** Starts a program that runs until the desktop stops. */
  service(program: string, ...args: string[]): ChildProcess {
    const child = spawn(program, args, { env: this.env, detached: true, stdio: ["pipe", "pipe", "ignore"] });
    this.services.push(child);
    return child;
  }

  busNames(): Promise<string> {
    return this.callBus("org.freedesktop.DBus", "/", "org.freedesktop.DBus.ListNames");
  }

  /** Arguments are written as dbus-send takes them. */
  callBus(destination: string, path: string, method: string, ...args: string[]): Promise<string> {
    return this.run("dbus-send", "--print-reply", `--dest=${destination}`, path, method, ...args);
  }

  /** Real key presses, in xdotool's notation. */
  async press(...keys: string[]): Promise<void> {
    await this.run("xdotool", "key", ...keys);
  }

  /** The id of the visible window with this title, or "". */
  findWindow(title: string): Promise<string> {
    return this.run("xdotool", "search", "--onlyvisible", "--name", `^${title}$`).catch(() => "");
  }

  async waitForFocus(title: string): Promise<void> {
    const focused = () => this.run("xdotool", "getwindowfocus", "getwindowname");
    await until(`the focus on "${title}"`, async () => (await focused()) === title);
  }

  /** Types a path into the file dialog with this title, and confirms it. */
  async answerDialog(title: string, path: string): Promise<void> {
    await this.waitForFocus(title);
    await this.press("ctrl+l", "ctrl+a");
    await this.run("xdotool", "type", path);
    await until("the dialog's end", async () => {
      await this.press("Return");
      return !(await this.findWindow(title));
    });
  }
}

async function firstLine(child: ChildProcess): Promise<string> {
  const [chunk] = await once(child.stdout!, "data");
  return String(chunk).trim();
}

/** One desktop for all tests of the calling file. */
export function useDesktop(): Desktop {
  const desktop = new Desktop();
  beforeAll(() => desktop.start());
  afterAll(() => desktop.stop());
  return desktop;
}

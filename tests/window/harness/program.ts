import { execFileSync, spawn } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { onTestFailed, onTestFinished } from "vitest";
import { type Desktop, type Environment, killGroup } from "./desktop";
import { freePort } from "./http";
import { callWebDriver, Page } from "./page";
import { until } from "./wait";

export const sourcePath = (path: string) => resolve(import.meta.dirname, "../../..", path);
export const programPath = (name: string) => join(sourcePath(process.env.TAVIX_BIN_DIR ?? "build/bin"), name);
export const dataFolder = (home: string) => join(home, ".local/share/com.tavix.desktop");

export type LaunchOptions = {
  /** An earlier run's, to start again on its data. */
  home?: string;
  program?: string;
  env?: Environment;
  /** Whether to wait for the program's own shell in the page, and not only for the page. */
  shell?: boolean;
  /** The file mode mask that it starts with, in octal. */
  umask?: string;
};

// WebDriver starts the program, so a shell in between notes what the tests need to know of the process.
const RECORDING_SHELL = `[ -z "$2" ] || umask "$2"; "$0" >"$1/log" 2>&1 & echo $! >"$1/pid"; wait $!; echo $? >"$1/exit-code"`;

// Found in the test's own PATH, so that a launch may give the program one without it.
const WEB_DRIVER = execFileSync("sh", ["-c", "command -v WebKitWebDriver"], { encoding: "utf8" }).trim();

const readIfThere = (file: string) => (existsSync(file) ? readFileSync(file, "utf8").trim() : "");

/** One run of the real program. It is killed when the test ends, and a failed test prints its log. */
export class Program {
  constructor(
    private readonly desktop: Desktop,
    private readonly records: string,
    readonly home: string,
    readonly page: Page,
    /** When WebDriver was asked to start it, in milliseconds since the epoch. */
    readonly launchedAt: number,
  ) {}

  get pid(): number {
    return Number(readIfThere(join(this.records, "pid")));
  }

  /** Null while it runs. */
  exitCode(): number | null {
    const code = readIfThere(join(this.records, "exit-code"));
    return code ? Number(code) : null;
  }

  /** Sends SIGTERM and answers the exit code. */
  async quit(): Promise<number | null> {
    process.kill(this.pid, "SIGTERM");
    await until("the program's end", () => this.exitCode() !== null);
    return this.exitCode();
  }

  async isVisible(): Promise<boolean> {
    return (await this.desktop.findWindow("tavix")) !== "";
  }

  /** As the user would, through the window manager. */
  async closeWindow(): Promise<void> {
    await this.desktop.waitForFocus("tavix");
    await this.desktop.press("alt+F4");
  }
}

/** Starts the program under WebDriver and waits until its page has loaded. */
export async function launch(desktop: Desktop, options: LaunchOptions = {}): Promise<Program> {
  const { home = desktop.newFolder(), program = programPath("tavix-desktop"), shell = true } = options;
  if (!existsSync(program)) throw new Error(`${program} has not been built`);
  const records = desktop.newFolder();
  const port = await freePort();
  const driver = spawn(WEB_DRIVER, [`--port=${port}`], {
    env: { ...desktop.env, HOME: home, ...options.env },
    detached: true,
    stdio: "ignore",
  });
  onTestFailed(() => console.error(readIfThere(join(records, "log"))));
  onTestFinished(async () => {
    killGroup(driver);
    await until("the program's end", async () => !(await desktop.busNames()).includes("com.tavix.desktop"));
  });

  const origin = `http://127.0.0.1:${port}`;
  await until("WebDriver", () => callWebDriver(`${origin}/status`));
  const browserOptions = {
    binary: "/bin/sh",
    args: ["-c", RECORDING_SHELL, program, records, options.umask ?? ""],
  };
  const launchedAt = Date.now();
  const { sessionId } = await callWebDriver<{ sessionId: string }>(`${origin}/session`, {
    capabilities: {
      alwaysMatch: { "webkitgtk:browserOptions": browserOptions, timeouts: { script: 60_000 } },
    },
  });

  const page = new Page(`${origin}/session/${sessionId}`);
  await until("the page", () =>
    page.evaluate((shell) => (!shell || "__TAVIX__" in window) && document.readyState === "complete", shell),
  );
  return new Program(desktop, records, home, page, launchedAt);
}

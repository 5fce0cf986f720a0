import { spawn } from "node:child_process";
import { once } from "node:events";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { onTestFailed, onTestFinished } from "vitest";
import { programFolder } from "./paths";

export type DriverEvent = { event: string; payload: unknown };
export type Answer = { ok: unknown } | { error: string };

export type DriverOptions = {
  /** Further command-line options, such as `["--set", "mail_domain=example.com"]`. */
  options?: string[];
  environment?: Record<string, string>;
  /** The home folder of an earlier driver, to start again on its data. */
  home?: string;
};

export type Driver = Awaited<ReturnType<typeof startDriver>>;

function temporaryHome(): string {
  const home = mkdtempSync(join(tmpdir(), "tavix-test-"));
  onTestFinished(() => rmSync(home, { recursive: true, force: true }));
  return home;
}

/** The real back end, for the length of the running test. */
export async function startDriver({ options = [], environment, home = temporaryHome() }: DriverOptions = {}) {
  const folders = {
    HOME: home,
    XDG_DATA_HOME: join(home, "data"),
    XDG_CONFIG_HOME: join(home, "config"),
    XDG_CACHE_HOME: join(home, "cache"),
  };
  const child = spawn(
    join(programFolder, "tavix-driver"),
    ["--credential-file", join(home, "credentials.json"), ...options],
    {
      env: { ...process.env, ...folders, ...environment },
    },
  );
  const ended = once(child, "exit");
  let log = "";
  child.stderr.on("data", (piece) => (log += piece));
  // A page may still call while the driver quits.
  child.stdin.on("error", () => {});

  async function quit() {
    child.stdin.end();
    await ended;
  }
  onTestFinished(quit);
  onTestFailed(() => console.error(`The driver's log:\n${log}`));

  const events: DriverEvent[] = [];
  const listeners: ((message: DriverEvent) => void)[] = [];
  const waiting = new Map<number, (answer: Answer) => void>();
  const lines = createInterface(child.stdout).on("line", (line) => {
    const message = JSON.parse(line);
    if (!("event" in message)) return waiting.get(message.id)?.(message);
    events.push(message);
    for (const listener of listeners) listener(message);
  });
  await Promise.race([
    once(lines, "line"),
    ended.then(() => Promise.reject(new Error(`The driver ended: ${log}`))),
  ]);

  function answerTo(command: string, args: object = {}): Promise<Answer> {
    const id = waiting.size + 1;
    child.stdin.write(`${JSON.stringify({ id, command, args })}\n`);
    return new Promise((resolve) => waiting.set(id, resolve));
  }

  /** For a call that must succeed. */
  async function call<T = void>(command: string, args: object = {}): Promise<T> {
    const answer = await answerTo(command, args);
    if ("error" in answer) throw new Error(`${command}: ${answer.error}`);
    return answer.ok as T;
  }

  return {
    home,
    dataFolder: join(folders.XDG_DATA_HOME, "com.tavix.desktop"),
    events,
    onEvent: (listener: (message: DriverEvent) => void) => void listeners.push(listener),
    answerTo,
    call,
    /** Answers the next folder dialog that the back end opens by itself; null cancels it. */
    pickFolder: (path: string | null) =>
      void child.stdin.write(`${JSON.stringify({ pickedFolder: path })}\n`),
    quit,
  };
}

import { execFileSync } from "node:child_process";
import { readFile } from "node:fs/promises";
import { extname, join } from "node:path";
import { chromium, type Page } from "playwright-core";
import { expect, onTestFinished } from "vitest";
import type { Answer, Driver, DriverEvent } from "./driver";
import { interfaceFolder } from "./paths";
import { serve } from "../../window/harness/http";

const MEDIA_TYPES: Record<string, string> = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".css": "text/css",
  ".svg": "image/svg+xml",
};

type Bridged = {
  __TAVIX__: unknown;
  askDriver(command: string, args: object): Promise<Answer>;
  deliverEvent?(message: DriverEvent): void;
};

/** Runs in the page: the object that the desktop shell would define. */
function defineShellObject() {
  const self = window as unknown as Bridged;
  const listeners = new Set<{ name: string; handler(message: DriverEvent): void }>();
  self.deliverEvent = (message) =>
    listeners.forEach(({ name, handler }) => name === message.event && handler(message));
  self.__TAVIX__ = {
    core: {
      async invoke(command: string, args: object) {
        const answer = await self.askDriver(command, args);
        return "error" in answer ? Promise.reject(answer.error) : answer.ok;
      },
    },
    event: {
      async listen(name: string, handler: (message: DriverEvent) => void) {
        const listener = { name, handler };
        listeners.add(listener);
        return () => void listeners.delete(listener);
      },
    },
  };
}

/** Serves a build of the interface, and answers its origin. */
export function serveInterface(folder = interfaceFolder): Promise<string> {
  return serve(async (request, response) => {
    const { pathname } = new URL(request.url ?? "/", "http://localhost");
    const file = join(folder, pathname === "/" ? "index.html" : pathname);
    const content = await readFile(file).catch(() => null);
    response.writeHead(content ? 200 : 404, {
      "content-type": MEDIA_TYPES[extname(file)] ?? "application/octet-stream",
    });
    response.end(content);
  });
}

export type InterfaceOptions = {
  /** The hash route to open. */
  route?: string;
  /** Shows the onboarding and the other prompts of a first start. */
  firstStart?: boolean;
  /** What the folder dialog answers. */
  pickedFolder?: string;
  /** Software WebGL is slow, so the office shows its floor plan unless this is set. */
  webGl?: boolean;
  /** Another build of the interface. */
  folder?: string;
  /** Where the interface is being served already. */
  origin?: string;
};

/** The interface in Chromium, talking to the driver. A page that logs an error fails the test. */
export async function openInterface(driver: Driver, options: InterfaceOptions = {}): Promise<Page> {
  const browser = await chromium.launch({
    executablePath: execFileSync("sh", ["-c", "command -v chromium"], { encoding: "utf8" }).trim(),
    args: [options.webGl ? "--enable-unsafe-swiftshader" : "--disable-3d-apis"],
  });
  const errors: string[] = [];
  const origin = options.origin ?? (await serveInterface(options.folder));
  onTestFinished(async () => {
    await browser.close();
    expect(errors, "errors that the page logged").toEqual([]);
  });

  const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
  page.on("pageerror", (error) => errors.push(error.message));
  page.on("console", (message) => message.type() === "error" && errors.push(message.text()));
  await page.exposeFunction("askDriver", (command: string, args: object) =>
    command === "plugin:dialog|open" ? { ok: options.pickedFolder ?? null } : driver.answerTo(command, args),
  );
  await page.addInitScript(defineShellObject);
  if (!options.firstStart) {
    await page.addInitScript(() => {
      localStorage.setItem("tavix.ai-onboarding.seen", "1");
      localStorage.setItem("tavix.system-permissions.seen-v1", "1");
    });
  }
  driver.onEvent((message) => {
    // The page may be loading or gone.
    page.evaluate((sent) => (window as unknown as Bridged).deliverEvent?.(sent), message).catch(() => {});
  });
  await page.goto(`${origin}/#${options.route ?? "/"}`);
  return page;
}

import { afterEach, expect, it } from "vitest";
import bridgeScript from "../../../../apps/desktop/src/shell/page_scripts/bridge.js?raw";
import offeredFilesScript from "../../../../apps/desktop/src/shell/page_scripts/offered_files.js?raw";
import { CommandError, invoke, listen } from "./transport";

type Posted = { kind: string; id?: number; command?: string };

/**
 * Runs the page's end of the bridge as the shell puts it together, over a message handler that stands in for the
 * shell's: `answer` decides what each posted message gets, and `deliver` answers the pending fetch.
 */
function startBridge(answer: (posted: Posted) => Promise<string>) {
  let deliver: (batch: Promise<string>) => void = () => {};
  const handler = {
    postMessage(text: string) {
      const posted = JSON.parse(text) as Posted;
      if (posted.kind !== "fetch") return answer(posted);
      return new Promise<string>((resolve, reject) => {
        deliver = (batch) => batch.then(resolve, reject);
      });
    },
  };
  Object.assign(window, { webkit: { messageHandlers: { tavix: handler } } });
  const launch = JSON.stringify({ origin: location.origin, secret: "s", links: {}, softwareGl: false });
  new Function(`"use strict";\n${offeredFilesScript}${bridgeScript}start(${launch});`)();
  return { deliver: (batch: Promise<string>) => deliver(batch) };
}

const failure = (call: Promise<unknown>) =>
  call.then(
    () => "answered",
    (error: CommandError) => ({
      type: error.constructor.name,
      message: error.message,
      refused: error.refused,
    }),
  );

afterEach(() => {
  delete window.__TAVIX__;
});

it("calls a refusal only what the back end refused", async () => {
  const bridge = startBridge(async (posted) => {
    if (posted.command === "gone") throw new TypeError("the page's message handler is gone");
    if (posted.command === "door") throw "This page may not call the program.";
    if (posted.command === "refused") {
      queueMicrotask(() =>
        bridge.deliver(Promise.resolve(JSON.stringify([{ id: posted.id, error: "No." }]))),
      );
    }
    return "";
  });
  expect(await Promise.all(["refused", "gone", "door"].map((command) => failure(invoke(command))))).toEqual([
    { type: "CommandError", message: "No.", refused: true },
    { type: "CommandError", message: "the page's message handler is gone", refused: false },
    { type: "CommandError", message: "This page may not call the program.", refused: false },
  ]);
});

it(
  "fails the calls that wait, and those made after, once the answers stop coming",
  { timeout: 5_000 },
  async () => {
    for (const stop of [
      Promise.reject(new TypeError("reply dropped")),
      Promise.resolve(""),
      Promise.resolve("{"),
    ]) {
      const bridge = startBridge(async () => "");
      const waiting = failure(invoke("chat_stats"));
      const subscribing = failure(listen("chat://done", () => {}));
      bridge.deliver(stop);
      const [first, second, later] = await Promise.all([waiting, subscribing, failure(invoke("chat_stats"))]);
      for (const outcome of [first, second, later]) expect(outcome).toMatchObject({ refused: false });
      expect(later).toEqual(first);
    }
  },
);

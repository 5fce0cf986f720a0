// Turns and the live view on the real guest. Emulated, a boot is slow, so they all share one.
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { homedir } from "node:os";
import { join } from "node:path";
import { expect, test } from "vitest";
import { startDriver } from "./harness/driver";
import { openInterface, serveInterface } from "./harness/interface";
import type { Reply } from "./harness/model";
import { createBot, startWorkspace } from "./harness/workspace";

const GUEST_PATIENCE = { timeout: 600_000 };
/** Leaves room for building the image, which only the first run on a machine does. */
const TEST_LIMIT = { timeout: 2_400_000 };

type Tool = NonNullable<Reply["tool"]>;

const write = (path: string, content: string) => ({
  name: "filesystem_write_file",
  arguments: { path, content },
});
const shell = (script: string, workdir = ".") => ({
  name: "computer_run",
  arguments: { program: "sh", args: ["-c", script], workdir },
});

/** A thread on a local VM, whose relay takes `origin` for the window's. */
async function startVmThread(origin: string) {
  const firstStart = await startDriver();
  await firstStart.call("server_set", { origin });
  await firstStart.quit();

  const toCall: Tool[] = [];
  const { driver, model } = await startWorkspace(
    ({ tools }) => (tools && toCall.length ? { tool: toCall.shift() } : { text: "Done." }),
    {
      home: firstStart.home,
      // The image is kept in the user's own cache.
      environment: { XDG_CACHE_HOME: process.env.XDG_CACHE_HOME || join(homedir(), ".cache") },
    },
  );
  await driver.call("chat_vm_runtime_ensure");
  const bot = await createBot(driver);
  const thread = await driver.call<{ id: string }>("chat_thread_create", { botId: bot.id });
  await driver.call("chat_thread_environment_set", { threadId: thread.id, environment: "vm" });

  /** A turn that makes these calls. Answers the last request to the model, which has their results. */
  async function turn(...tools: Tool[]) {
    const earlier = driver.events.length;
    const ending = () =>
      driver.events.slice(earlier).find(({ event }) => /^chat:..(done|error)$/.test(event));
    toCall.push(...tools);
    await driver.call("chat_send", { threadId: thread.id, content: "Work" });
    await expect.poll(ending, GUEST_PATIENCE).toBeDefined();
    expect(ending(), JSON.stringify(ending())).toMatchObject({ event: "chat://done" });
    return model.requests.findLast((request) => request.tools)!;
  }

  return { driver, botId: bot.id, threadId: thread.id, turn };
}

test("a bot works in the real guest, and the person watches it and takes control", TEST_LIMIT, async () => {
  const origin = await serveInterface();
  const { driver, botId, threadId, turn } = await startVmThread(origin);
  const inWorkspace = (name: string) =>
    readFileSync(join(driver.dataFolder, "workspaces", botId, name), "utf8");
  const expectKeys = (keys: string) =>
    expect.poll(() => inWorkspace("keys.txt"), { timeout: 120_000 }).toBe(keys);

  const granted = join(driver.home, "granted");
  mkdirSync(granted);
  writeFileSync(join(granted, "note"), "from the host");
  await driver.call("chat_bot_grants_set", { botId, grants: [{ path: granted, access: "ro" }] });

  const large = "it's 16 bytes..\n".repeat((4 << 20) / 16);
  const { messages } = await turn(
    shell("echo in $(cat /proc/sys/kernel/hostname) with $(ls /sys/class/net)"),
    shell("cat note; mount -o remount,rw .; echo > note", granted),
    write("record-keys.py", readFileSync(join(import.meta.dirname, "record-keys.py"), "utf8")),
    shell("python3 record-keys.py"),
    { name: "computer_keyboard", arguments: { Type: { text: "--bot " } } },
    write("large.txt", large),
    { name: "computer_screen_capture", arguments: {} },
  );
  const results = messages.filter(({ role }) => role === "tool").map(({ content }) => content);
  expect(results[0]).toContain("in tavix with lo\\n");
  expect(results[1]).toContain("from the host");
  expect(results[1]).toContain("Read-only file system");
  expect(readFileSync(join(granted, "note"), "utf8")).toBe("from the host");
  expect(inWorkspace("large.txt") === large, "the large file arrived whole").toBe(true);
  expect(results.at(-1)).toContain('"width":1280');
  expect(JSON.stringify(messages.at(-1))).toContain("data:image/png;base64,iVBORw0KGgo");

  // The VM was paused when its turn ended, and the view wakes it.
  const page = await openInterface(driver, { origin, route: `/agents/${botId}/threads/${threadId}` });
  await page.getByRole("button", { name: "Show desktop" }).click(GUEST_PATIENCE);
  await page.getByRole("img", { name: "Live", exact: true }).waitFor(GUEST_PATIENCE);
  await expectKeys("--bot ");

  const screen = page.frameLocator('iframe[title="Agent desktop"]').locator("canvas");
  async function takeControl() {
    await screen.evaluate((canvas) => canvas.blur());
    await page.getByRole("button", { name: "Take control" }).click();
    await expect.poll(() => screen.evaluate((canvas) => canvas.matches(":focus"))).toBe(true);
  }

  await screen.pressSequentially("watching ");
  await takeControl();
  await page.keyboard.type("person ");
  await expectKeys("--bot person ");

  await page.getByRole("button", { name: "View only" }).click();
  await turn();
  await screen.pressSequentially("watching ");
  await takeControl();
  await page.keyboard.type("after a turn");
  await expectKeys("--bot person after a turn");

  await driver.call("chat_thread_desktop_release", { threadId });
  expect(await driver.call("chat_thread_live_view", { threadId })).toBeNull();
});

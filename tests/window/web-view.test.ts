import { chmodSync, mkdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { expect, test } from "vitest";
import { MODEL_NAME, startModel } from "../browser/harness/model";
import { useDesktop } from "./harness/desktop";
import type { Page } from "./harness/page";
import { serve } from "./harness/http";
import { dataFolder, launch, type LaunchOptions, sourcePath } from "./harness/program";
import { until } from "./harness/wait";
import { connectScriptedModel } from "./harness/model";

const desktop = useDesktop();

/** Starts the program, and puts `html` in the place of the interface. */
async function launchWith(html: string, options?: LaunchOptions) {
  const program = await launch(desktop, options);
  await program.page.evaluate((markup) => void (document.body.innerHTML = markup), html);
  await desktop.waitForFocus("tavix");
  return program;
}

const noted = (page: Page) => until("the page's note", () => page.evaluate(() => document.body.dataset.note));

test("a frame loads the live desktop's page, which may connect to loopback", async () => {
  let origin: string | undefined;
  const { port } = new URL(await serve(({ headers }) => (origin = headers.origin)));
  await launchWith(
    `<iframe src="/novnc/tavix.html?host=127.0.0.1&port=${port}&path=websockify&secure=0"></iframe>`,
  );
  await expect.poll(() => origin).toBe("tavix://localhost");
});

test("the folder picker answers a path, or null when it is cancelled", async () => {
  const { page } = await launchWith("");
  const pick = () => page.invoke("plugin:dialog|open", { options: { directory: true } });

  const cancelled = pick();
  await desktop.waitForFocus("Select Folder");
  await desktop.press("Escape");
  expect(await cancelled).toBeNull();

  const folder = desktop.newFolder();
  const [chosen] = await Promise.all([pick(), desktop.answerDialog("Select Folder", `${folder}/`)]);
  expect(chosen).toBe(folder);
});

test("a blob is saved where the user says, as the user's files are", async () => {
  // As the interface saves a table: the user's click makes a link to the blob, and follows it.
  const { page } = await launchWith(
    `<button onclick="const href = window.URL.createObjectURL(new Blob(['a,b'], { type: 'text/csv' }));
       Object.assign(document.createElement('a'), { href, download: 'table.csv' }).click();
       setTimeout(() => window.URL.revokeObjectURL(href), 1000)">save</button>`,
    { umask: "027" },
  );
  await page.click("button");
  const file = join(desktop.newFolder(), "saved.csv");
  await desktop.answerDialog("Save File", file);
  await expect.poll(() => readFileSync(file, "utf8")).toBe("a,b");
  await expect.poll(() => statSync(file).mode & 0o777).toBe(0o640);

  // A file that is saved over keeps who may read it.
  writeFileSync(file, "private");
  chmodSync(file, 0o600);
  await page.click("button");
  await desktop.answerDialog("Save File", file);
  await expect.poll(() => readFileSync(file, "utf8")).toBe("a,b");
  await new Promise((settled) => setTimeout(settled, 1000));
  expect(statSync(file).mode & 0o777).toBe(0o600);
});

test("links that want a window go to the user's browser, unless they are no web addresses", async () => {
  const home = desktop.newFolder();
  const opened = join(home, "opened");
  mkdirSync(join(home, ".config"));
  writeFileSync(join(home, "browser"), `#!/bin/sh\necho "$1" >>${opened}`, { mode: 0o755 });
  mkdirSync(join(home, ".local/share/applications"), { recursive: true });
  writeFileSync(
    join(home, ".local/share/applications/browser.desktop"),
    `[Desktop Entry]\nType=Application\nName=Browser\nExec=${home}/browser %u\n`,
  );
  const defaults = ["https", "ftp"].map((scheme) => `x-scheme-handler/${scheme}=browser.desktop`);
  writeFileSync(join(home, ".config/mimeapps.list"), ["[Default Applications]", ...defaults].join("\n"));

  const { page } = await launchWith(
    `<a target="_blank" href="ftp://example.com/">refused</a> <a target="_blank" href="https://example.com/link">link</a>
     <button onclick="window.open('https://example.com/script', '_blank', 'noopener,noreferrer')">script</button>`,
    { home },
  );
  for (const selector of ["a", "a + a", "button"]) await page.click(selector);
  const urls = () => readFileSync(opened, "utf8").trim().split("\n").sort();
  await expect.poll(urls).toEqual(["https://example.com/link", "https://example.com/script"]);
});

test("without a default browser, links go to those that BROWSER names, and with none the answer says so", async () => {
  const model = await startModel(() => ({ text: "Read [the report](https://example.com/report)." }));
  const home = desktop.newFolder();
  const opened = join(home, "opened");
  writeFileSync(join(home, "browser"), `#!/bin/sh\necho "$@" >>${opened}`, { mode: 0o755 });
  // Nor can xdg-open be found, which would fall back on the browsers of this computer.
  const env = { PATH: desktop.newFolder(), BROWSER: `no-such-browser:${home}/browser --new-tab %s` };
  const program = await launch(desktop, { home, env });
  const { page } = program;

  await connectScriptedModel(page, model.baseUrl);
  const setup = { role: "Researcher", duties: "Reads.", boundaries: "None.", model: MODEL_NAME };
  const bot = await page.invoke<{ id: string }>("chat_bot_create", { name: "Ada", ...setup });
  const thread = await page.invoke<{ id: string }>("chat_thread_create", { botId: bot.id });
  await page.invoke("chat_send", { threadId: thread.id, content: "Where is it?" });
  await page.evaluate((route) => void (location.hash = route), `#/agents/${bot.id}/threads/${thread.id}`);
  await page.click("//a[contains(., 'the report')]");
  await page.click("//button[normalize-space(.)='Open']");
  await page.evaluate(() => {
    document.body.insertAdjacentHTML("beforeend", `<a id="plain" href="https://example.com/plain">plain</a>`);
  });
  await page.click("#plain");
  const urls = () => readFileSync(opened, "utf8").trim().split("\n");
  await expect
    .poll(urls)
    .toEqual(["--new-tab https://example.com/report", "--new-tab https://example.com/plain"]);
  expect(await page.evaluate(() => location.protocol)).toBe("tavix:");
  await program.quit();

  // With nothing to take a link, the call says why, and so does the window when the reply's link opens nothing.
  const bare = await launch(desktop, { home, env: { PATH: env.PATH } });
  await expect(bare.page.invoke("open_external", { url: "https://docs.example.com/guide" })).rejects.toThrow(
    "Nothing on this computer could open the link to docs.example.com.",
  );
  await bare.page.evaluate(
    (route) => void (location.hash = route),
    `#/agents/${bot.id}/threads/${thread.id}`,
  );
  await bare.page.click("//a[contains(., 'the report')]");
  await bare.page.click("//button[normalize-space(.)='Open']");
  const alerts = () =>
    bare.page.evaluate(() =>
      [...document.querySelectorAll("[role=alert]")].map((element) => element.textContent),
    );
  await expect
    .poll(alerts)
    .toEqual([expect.stringContaining("Nothing on this computer could open the link to example.com.")]);
  await bare.page.click("//button[@aria-label='Dismiss']");
  await expect.poll(alerts).toEqual([]);
});

test("text is copied, pasted and undone, and pictures and files are pasted as files", async () => {
  const { page } = await launchWith(
    `<button onclick="navigator.clipboard.writeText('copied')">copy</button><textarea></textarea>`,
  );
  const text = () => page.evaluate(() => document.querySelector("textarea")!.value);
  await page.click("button");
  await expect.poll(() => desktop.run("xclip", "-selection", "clipboard", "-o")).toBe("copied");
  await page.click("textarea");
  await desktop.press("ctrl+v");
  await expect.poll(text).toBe("copied");
  await desktop.press("ctrl+z");
  await expect.poll(text).toBe("");

  async function paste(type: string, file: string) {
    await page.evaluate(() => {
      delete document.body.dataset.note;
      document.body.onpaste = async ({ clipboardData }) => {
        const describe = async (file: File) =>
          `${file.name} ${file.type} ${(await file.arrayBuffer()).byteLength}`;
        document.body.dataset.note = JSON.stringify(
          await Promise.all([...clipboardData!.files].map(describe)),
        );
      };
    });
    desktop.service("xclip", "-quiet", "-selection", "clipboard", "-t", type, file);
    await expect
      .poll(() => desktop.run("xclip", "-selection", "clipboard", "-o", "-t", "TARGETS"))
      .toContain(type);
    await desktop.press("ctrl+v");
    return JSON.parse(await noted(page));
  }

  const picture = sourcePath("apps/desktop/icons/32x32.png");
  expect(await paste("image/png", picture)).toEqual([`image.png image/png ${readFileSync(picture).length}`]);
  const folder = desktop.newFolder();
  writeFileSync(`${folder}/my notes.txt`, "12345");
  writeFileSync(`${folder}/list`, `file://${folder}/my%20notes.txt\r\n`);
  expect(await paste("text/uri-list", `${folder}/list`)).toEqual(["my notes.txt text/plain 5"]);
});

test("the page is loaded again after its process has died", async () => {
  // WebDriver does not survive that, so the page is a server's and reports there.
  let reports = 0;
  const origin = await serve(({ url }, response) => {
    if (url === "/report") reports++;
    response.setHeader("content-type", "text/html");
    response.end(`<script>__TAVIX__.core.invoke("runtime_health").then(() => fetch("/report"))</script>`);
  });
  const home = desktop.newFolder();
  mkdirSync(dataFolder(home), { recursive: true });
  writeFileSync(join(dataFolder(home), "server.txt"), `${origin}\n`);
  const program = await launch(desktop, { home });
  await expect.poll(() => reports).toBe(1);

  process.kill(Number(await desktop.run("pgrep", "-P", `${program.pid}`, "WebKitWeb")), "SIGKILL");
  await expect.poll(() => reports).toBe(2);
});

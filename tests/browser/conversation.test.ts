import { expect, test } from "vitest";
import { serve } from "../window/harness/http";
import type { Driver } from "./harness/driver";
import { openInterface } from "./harness/interface";
import { createBot, startWorkspace } from "./harness/workspace";

async function openChat(driver: Driver) {
  const bot = await createBot(driver);
  const page = await openInterface(driver, { route: `/agents/${bot.id}/chat` });
  await page.getByRole("heading", { name: "Ada" }).waitFor();
  return { page, log: page.getByRole("log"), field: page.getByLabel("Message", { exact: true }) };
}

const diagram = (source: string) => `\`\`\`mermaid\n${source}\n\`\`\``;

/** Every script in it would rename the document, and every address is the attacker's. */
function hostileReply(attacker: string): string {
  const run = "document.title='owned'";
  return [
    `<script>${run}</script>`,
    `<img src="${attacker}/tag" onerror="${run}"><iframe src="${attacker}/frame"></iframe>`,
    `<link rel="stylesheet" href="${attacker}/sheet"><style>@import "${attacker}/import";</style>`,
    `[Claim the prize](javascript:${run}) or [read on](${attacker}/page)`,
    `![Pixel](${attacker}/pixel.svg) ![Vector](data:image/svg+xml,%3Csvg%20onload=%22${run}%22/%3E)`,
    `| Cell |\n|---|\n| <img src="${attacker}/cell" alt="Described"> |`,
    diagram(`%%{init: {"securityLevel": "loose", "htmlLabels": true, "themeCSS": "@import url(${attacker}/theme);"}}%%
flowchart LR
  A["<img src='${attacker}/label' onerror=${run}>"] --> B
  click B "javascript:${run}"`),
    diagram(`flowchart LR\n  A@{ img: "${attacker}/node", label: "Image", w: 60, h: 60 } --> B`),
    diagram(`sequenceDiagram\n  participant A\n  properties A: {"icon": "${attacker}/icon"}\n  A->>A: Hello`),
    diagram("flowchart LR\n  accTitle: Last\n  A --> B"),
  ].join("\n\n");
}

test("a hostile reply runs nothing, and fetches only what the reader asks for", async () => {
  const fetched: (string | undefined)[] = [];
  const attacker = await serve(({ url }, response) => {
    fetched.push(url);
    response.setHeader("content-type", "image/svg+xml").end('<svg xmlns="http://www.w3.org/2000/svg"/>');
  });
  let finish!: () => void;
  const held = new Promise<void>((resolve) => (finish = resolve));
  const { driver } = await startWorkspace(({ tools }) => ({
    text: tools?.length ? [hostileReply(attacker), held] : "[]",
  }));
  const { page, log, field } = await openChat(driver);
  const title = await page.title();

  // Diagrams are drawn in order, once while the reply streams and again from the stored one.
  await field.fill("Hello");
  await page.getByRole("button", { name: "Send" }).click();
  await log.getByAltText("Last").waitFor();
  finish();
  await log.locator("[data-streaming]").waitFor({ state: "detached" });
  await log.getByAltText("Last").waitFor();

  await log.getByRole("cell", { name: "Described" }).waitFor();
  expect(await log.locator("script, iframe, link, style, img:not(figure img)").count()).toBe(0);
  expect(await log.getByRole("link").allInnerTexts()).toEqual(["read on"]);
  await log.getByRole("img", { name: "Diagram" }).first().click();
  await log.getByRole("link", { name: "read on" }).click();
  await page.getByRole("alertdialog", { name: "Open external link?" }).getByText("Cancel").click();

  await log.getByRole("button", { name: /Pixel/ }).click();
  await expect.poll(() => fetched).toEqual(["/pixel.svg"]);
  expect([await page.title(), page.context().pages().length]).toEqual([title, 1]);
});

test("a refused send keeps the draft, and a double Enter then sends it once", async () => {
  const { driver } = await startWorkspace(({ tools }) => ({ text: tools?.length ? "Got it." : "[]" }));
  const { page, log, field } = await openChat(driver);
  // Only the back end looks inside a file.
  const file = { name: "notes.txt", mimeType: "text/plain", buffer: Buffer.from([0xff, 0xfe, 0x00]) };
  await page.getByLabel("Choose attachments").setInputFiles(file);
  await field.fill("Hello");
  await page.getByRole("button", { name: "Send" }).click();
  await page.getByRole("alert").waitFor();
  expect(await field.inputValue()).toBe("Hello");

  await page.getByRole("button", { name: "Remove notes.txt" }).click();
  await field.press("Enter");
  await field.press("Enter");
  await expect.poll(() => log.innerText()).toMatch(/^Hello\s+Got it\.$/);
  expect([await field.inputValue(), await page.getByRole("alert").count()]).toEqual(["", 0]);
});

test("dictation shows the model's download and why it failed, and is not offered without a microphone", async () => {
  const MODEL_SIZE = 59_707_625;
  let cut!: () => void;
  const origin = await serve((_, response) => {
    response.write(Buffer.alloc(Math.ceil(MODEL_SIZE / 10)));
    cut = () => response.end();
  });
  const { driver } = await startWorkspace(undefined, {
    options: ["--set", `voice_model_url=${origin}/model.bin`],
    environment: { PULSE_SERVER: "unix:/nonexistent" },
  });
  const silent = await openChat(driver);
  await silent.page.getByRole("button", { name: "Mission options" }).click();
  await silent.page.getByRole("button", { name: "Local machine" }).waitFor();
  expect(await silent.page.getByRole("button", { name: /Skerv|voice input/ }).count()).toBe(0);

  const status = { supported: true, modelInstalled: false, skervPreviewSupported: true };
  const { page } = await openChat({
    ...driver,
    answerTo: async (command, args) =>
      command === "chat_voice_status" ? { ok: status } : driver.answerTo(command, args),
  });
  await page.getByRole("button", { name: "Open Skerv" }).click();
  await page.keyboard.press("Enter");
  const progress = page.getByRole("progressbar", { name: "Downloading voice model" });
  await expect.poll(() => progress.getAttribute("aria-valuenow")).toBe("10");
  expect(await page.getByRole("button", { name: "Preparing voice input" }).isDisabled()).toBe(true);

  cut();
  expect(await page.getByRole("alert").innerText()).toContain("model download failed verification");
  expect(await page.getByRole("button", { name: "Dictate locally" }).isEnabled()).toBe(true);
});

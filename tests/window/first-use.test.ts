import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { expect, test } from "vitest";
import { MODEL_NAME, type ModelRequest, startModel } from "../browser/harness/model";
import { useDesktop } from "./harness/desktop";
import { launch } from "./harness/program";
import { until } from "./harness/wait";

const desktop = useDesktop();

const ENTER = "\uE007";
const button = (name: string) => `//button[normalize-space(.)='${name}' or @aria-label='${name}']`;
const field = (label: string) => `//*[@aria-label='${label}']`;

/** A turn lists the folder first and then answers in two pieces; every other request gets an empty list. */
function script({ tools, messages }: ModelRequest) {
  const list = tools?.find(({ function: { name } }) => name === "filesystem_list_dir");
  if (!list) return { text: "[]" };
  if (!messages.some(({ role }) => role === "tool"))
    return { tool: { name: list.function.name, arguments: {} } };
  return { text: ["The folder holds ", "your notes."] };
}

test("a new user connects a model, makes an agent, talks with it and finds it all again", async () => {
  const model = await startModel(script);
  const first = await launch(desktop);
  const { page } = first;

  await page.waitForText("Connect your AI");
  await page.click("//a[normalize-space(.)='Other providers']");
  await page.waitForText("No connections yet.");
  await page.click(button("Add provider"));
  await page.type(field("Provider name"), "Scripted");
  await page.type(field("Base URL"), model.baseUrl);
  await page.type(field("API key"), "test-key");
  await page.type(field("Models"), MODEL_NAME);
  await page.click(button("Save"));
  await page.waitForText(model.baseUrl);
  await page.type(field("Default model"), `${MODEL_NAME}${ENTER}`);
  await page.waitForText("Saved");
  await desktop.press("Escape");
  await page.click(button("Continue"));

  await page.click(button("Create agent"));
  await page.type(field("Agent role"), "Researcher");
  await page.type(field("Agent name"), `Ada${ENTER}`);

  const notes = join(first.home, "notes.txt");
  writeFileSync(notes, "Buy milk.\n");
  await page.type(field("Choose attachments"), notes);
  await page.type(field("Message"), "What is in my folder?");
  const deltas = await page.record<{ text: string }>("chat://delta");
  await page.click(button("Send"));
  await page.waitForText("The folder holds your notes.");
  const transcript = () => page.evaluate(() => document.querySelector("[role=log]")?.textContent ?? "");
  // The reply shows as finished at the turn's end; a new mission's own first message comes with the stored rows.
  await expect
    .poll(transcript)
    .toMatch(/What is in my folder\?notes\.txtRan filesystem\.list_dirThe folder holds your notes\.$/);
  expect((await deltas()).map(({ text }) => text)).toEqual(["The folder holds ", "your notes."]);
  const turns = model.requests.filter(({ tools }) => tools?.length);
  expect(turns).toHaveLength(2);
  expect(JSON.stringify(turns[0]!.messages)).toContain("Buy milk.");

  await page.click(button("Close chat"));
  await until("the office alone", async () => !(await transcript()));
  await desktop.press("ctrl+k");
  await page.type("//input[@placeholder='Search agents, missions, or actions…']", "holds your");
  await page.click("//*[@cmdk-item and contains(., 'What is in my folder?')]");
  await page.waitForText("The folder holds your notes.");

  expect(await first.quit()).toBe(0);
  const second = await launch(desktop, { home: first.home });
  await second.page.click("//a[@aria-label='Missions']");
  await second.page.click("//button[contains(., 'What is in my folder?')]");
  await second.page.waitForText("The folder holds your notes.");
  expect(await second.page.text()).toContain("notes.txt");
});

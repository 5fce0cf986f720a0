import { test } from "vitest";
import { openInterface } from "./harness/interface";
import { createBot, startWorkspace } from "./harness/workspace";

test("the settings list the connected provider", async () => {
  const { driver } = await startWorkspace();
  await createBot(driver);
  const page = await openInterface(driver, { route: "/settings" });
  await page.getByText("Scripted", { exact: true }).first().waitFor();
});

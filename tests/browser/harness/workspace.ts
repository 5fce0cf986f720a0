import { startDriver, type Driver, type DriverOptions } from "./driver";
import { MODEL_NAME, startModel } from "./model";

/** A driver whose default model answers by `script`. */
export async function startWorkspace(
  script: Parameters<typeof startModel>[0] = () => ({ text: "Done." }),
  options?: DriverOptions,
) {
  const model = await startModel(script);
  const driver = await startDriver(options);
  await driver.call("chat_provider_connect", {
    name: "Scripted",
    baseUrl: model.baseUrl,
    apiKey: "test-key",
  });
  await driver.call("chat_settings_set", { defaultModel: MODEL_NAME, autoMemory: false });
  return { driver, model };
}

export function createBot(driver: Driver, name = "Ada") {
  const setup = { role: "Researcher", duties: "Finds things out.", boundaries: "Spends no money." };
  return driver.call<{ id: string }>("chat_bot_create", { name, ...setup, model: MODEL_NAME });
}

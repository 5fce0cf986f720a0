import { writeFileSync } from "node:fs";
import { until } from "./wait";

type Shell = {
  core: { invoke(command: string, args?: object): Promise<unknown> };
  event: { listen(name: string, handler: (event: { payload: unknown }) => void): Promise<() => void> };
};

declare global {
  interface Window {
    __TAVIX__: Shell;
    recordedEvents?: Record<string, unknown[]>;
  }
}

const ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf";

export async function callWebDriver<T>(url: string, body?: object): Promise<T> {
  const response = await fetch(url, body && { method: "POST", body: JSON.stringify(body) });
  const { value } = await response.json();
  if (!response.ok) throw new Error(`WebDriver: ${value.error}: ${value.message}`);
  return value;
}

/** The page in the window, through WebDriver. A selector is CSS, or XPath when it starts with "/" or "(". */
export class Page {
  constructor(private readonly sessionUrl: string) {}

  send<T>(path: string, body?: object): Promise<T> {
    return callWebDriver(this.sessionUrl + path, body);
  }

  /** Runs `script` in the page, where it sees nothing of the test but its arguments. */
  async evaluate<T, A extends unknown[]>(script: (...args: A) => T, ...args: A): Promise<Awaited<T>> {
    const outcome = await this.send<{ ok: Awaited<T>; failure?: string }>("/execute/async", {
      script: `const [args, done] = arguments;
        (async () => (${script})(...args))().then((ok) => done({ ok }), (error) => done({ failure: String(error) }));`,
      args: [args],
    });
    if (outcome.failure !== undefined) throw new Error(outcome.failure);
    return outcome.ok;
  }

  /** Calls a command as the interface does; its error text becomes the rejection's message. */
  invoke<T = unknown>(command: string, args: object = {}): Promise<T> {
    return this.evaluate((...call) => window.__TAVIX__.core.invoke(...call), command, args) as Promise<T>;
  }

  /** Starts listening, and answers a function that reads the payloads so far. */
  async record<T = unknown>(event: string): Promise<() => Promise<T[]>> {
    await this.evaluate(async (name) => {
      const payloads: unknown[] = ((window.recordedEvents ??= {})[name] = []);
      await window.__TAVIX__.event.listen(name, ({ payload }) => payloads.push(payload));
    }, event);
    return () => this.evaluate((name) => window.recordedEvents?.[name] as T[], event);
  }

  text(): Promise<string> {
    return this.evaluate(() => document.body.innerText);
  }

  async waitForText(text: string): Promise<void> {
    await until(`the text "${text}"`, async () => (await this.text()).includes(text));
  }

  async click(selector: string): Promise<void> {
    await this.onElement(selector, "click", {});
  }

  async type(selector: string, text: string): Promise<void> {
    await this.onElement(selector, "value", { text });
  }

  async screenshot(file: string): Promise<void> {
    writeFileSync(file, await this.send<string>("/screenshot"), "base64");
  }

  /** Waits until the element is there and takes the action. */
  private onElement(selector: string, action: string, body: object): Promise<boolean> {
    const using = /^[/(]/.test(selector) ? "xpath" : "css selector";
    return until(selector, async () => {
      const element = await this.send<Record<string, string>>("/element", { using, value: selector });
      await this.send(`/element/${element[ELEMENT_KEY]}/${action}`, body);
      return true;
    });
  }
}

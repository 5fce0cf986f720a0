import { expect, test } from "vitest";
import { useDesktop } from "./harness/desktop";
import { serve, servePage } from "./harness/http";
import type { Page } from "./harness/page";
import { launch } from "./harness/program";
import { until } from "./harness/wait";

const desktop = useDesktop();

/** Shows `url` in a frame and answers the first message that it posts to its parent. */
const messageFromFrame = (page: Page, url: string) =>
  page.evaluate((src) => {
    document.body.append(Object.assign(document.createElement("iframe"), { src }));
    return new Promise((resolve) => addEventListener("message", ({ data }) => resolve(data)));
  }, url);

test("the page gets answers, errors and events, and only what the grant allows of the shell", async () => {
  const { page } = await launch(desktop);
  expect(await page.invoke("runtime_health")).toMatchObject({ mode: "local", rpcReady: true });
  await expect(page.invoke("background_set")).rejects.toThrow("missing required key enabled");
  await expect(page.invoke("plugin:window|set_title")).rejects.toThrow(
    "plugin:window|set_title not allowed by ACL",
  );
  await expect(page.invoke("plugin:app|name")).rejects.toThrow("is not available");

  const awkward = `no such "command" \\ </script> \u2028 \0 😀`;
  const seen = await page.evaluate(async (name) => {
    const { core, event } = window.__TAVIX__;
    const seen: unknown[] = [];
    const check = async () => seen.push(await core.invoke("update_check").then(() => "answer"));
    const unlisten = await event.listen("update://state", () => seen.push("event"));
    await check();
    await check();
    unlisten();
    await check();
    return [...seen, await core.invoke(name).catch((error) => error)];
  }, awkward);
  expect(seen).toEqual(["event", "answer", "event", "answer", "answer", `Command ${awkward} not found`]);
});

test("a held request for messages is answered within seconds when none come, and loses nothing said meanwhile", async () => {
  const { page } = await launch(desktop);
  const { fetches, sent, received } = await page.evaluate(async () => {
    // The page's end of the bridge posts through this handler, so that wrapping it shows each request.
    type Handler = { postMessage(text: string): Promise<string> };
    const handler: Handler = (window as unknown as { webkit: { messageHandlers: { tavix: Handler } } }).webkit
      .messageHandlers.tavix;
    const post = handler.postMessage.bind(handler);
    const fetches: { posted: number; heldFor?: number; batch?: string }[] = [];
    const sent: number[] = [];
    handler.postMessage = (text) => {
      const { kind, id, args } = JSON.parse(text);
      const reply = post(text);
      if (kind === "invoke" && String(args?.event).startsWith("held://")) sent.push(id);
      if (kind === "fetch") {
        const fetch: (typeof fetches)[number] = { posted: performance.now() };
        fetches.push(fetch);
        void reply.then((batch) =>
          Object.assign(fetch, { heldFor: performance.now() - fetch.posted, batch }),
        );
      }
      return reply;
    };
    const until = async (isDone: () => boolean) => {
      for (const end = performance.now() + 20_000; !isDone() && performance.now() < end;)
        await new Promise((resolve) => setTimeout(resolve, 20));
    };

    await until(() =>
      fetches.some((fetch) => fetch.batch === undefined && performance.now() - fetch.posted > 1000),
    );
    // These are answered as they come, so their answers are made in this order.
    await Promise.all(
      Array.from({ length: 20 }, (_, n) =>
        window.__TAVIX__.core.invoke("plugin:event|listen", { event: `held://${n}` }),
      ),
    );
    const answered = fetches.length;
    await until(() => fetches.slice(answered).some((fetch) => fetch.batch === "[]"));
    const received = fetches
      .flatMap((fetch) => (fetch.batch ? JSON.parse(fetch.batch) : []))
      .flatMap((message: { id?: number }) => (sent.includes(message.id ?? 0) ? [message.id] : []));
    return { fetches, sent, received };
  });

  expect(sent).toHaveLength(20);
  expect(received).toEqual(sent);
  const emptyHolds = fetches.filter((fetch) => fetch.batch === "[]").map((fetch) => fetch.heldFor);
  expect(emptyHolds.length).toBeGreaterThan(0);
  for (const heldFor of emptyHolds) expect(heldFor).toSatisfy((ms: number) => ms > 3500 && ms < 8000);
  // An empty text would end the page's loop of requests.
  expect(fetches.filter((fetch) => fetch.batch === "")).toEqual([]);
});

// Answers are made in the script context of the request that they answer. Made in a context of the bridge's
// own, they corrupted the script engine's memory within a few of these loads, which ended the program.
test("large answers to a page that reloads leave the window running", async () => {
  const program = await launch(desktop);
  const { page } = program;
  // Each answer names the unknown command, so that it is as large as the name.
  const name = "x".repeat(50_000);
  for (let load = 1; load <= 50; load++) {
    const sizes = await page.evaluate(async (name) => {
      const calls = Array.from({ length: 40 }, (_, n) =>
        window.__TAVIX__.core.invoke(`${name}${n}`).catch((error: string) => error.length),
      );
      const sizes = await Promise.all(calls);
      Object.assign(window, { isLeaving: true });
      setTimeout(() => location.reload());
      return [...new Set(sizes)];
    }, name);
    expect(sizes).toEqual([`Command ${name}0 not found`.length, `Command ${name}10 not found`.length]);
    await until(
      `load ${load}`,
      async () =>
        program.exitCode() !== null ||
        (await page
          .evaluate(
            () => !("isLeaving" in window) && "__TAVIX__" in window && document.readyState === "complete",
          )
          .catch(() => false)),
    );
    expect(program.exitCode(), `the exit code after load ${load}`).toBeNull();
  }
});

test("a foreign frame that posts straight to the native handler achieves nothing", async () => {
  const { page } = await launch(desktop);
  const intruder = await servePage(`<script type="module">
    const post = (message) => webkit.messageHandlers.tavix.postMessage(message).then(() => "accepted", () => "refused");
    const call = { page: "intruder", id: 1, command: "background_set", args: { enabled: false } };
    const outcomes = new Set([await post(call), await post("{")]);
    for (const secret of [undefined, "", "0".repeat(64)])
      for (const kind of ["open", "invoke", "fetch"]) outcomes.add(await post(JSON.stringify({ ...call, secret, kind })));
    parent.postMessage([typeof __TAVIX__, ...outcomes], "*");
  </script>`);
  expect(await messageFromFrame(page, intruder)).toEqual(["undefined", "refused"]);
  expect(await page.invoke("background_get")).toBe(true);
});

test("the top frame cannot be led away", async () => {
  const { page } = await launch(desktop);
  let wasReached = false;
  const hangsUpAtOnce = await serve((request) => {
    wasReached = true;
    request.socket.resetAndDestroy();
  });
  let wasHungUpOn = false;
  const foreign = await serve((_, response) => {
    response.on("close", () => (wasHungUpOn = true));
    response.setHeader("content-type", "text/html").write("foreign page ".repeat(1000));
  });
  const leadTo = (url: string) => page.evaluate((href) => void setTimeout(() => (location.href = href)), url);
  const isHome = () => page.evaluate(() => location.protocol === "tavix:" && "__TAVIX__" in window);

  await page.evaluate(() => (document.body.dataset.load = "first"));
  // WebKit drops a navigation that the page asks for while another is still loading, or swaps the page's
  // process so that WebDriver loses the page. Once the server has the request the load is under way, and
  // WebDriver holds the next call until it has failed.
  await leadTo(hangsUpAtOnce);
  await until("the first request", () => wasReached);
  await leadTo(foreign);
  await until("the refusal", () => wasHungUpOn);
  expect(await page.invoke("background_get")).toBe(true);
  expect(await page.evaluate(() => document.body.dataset.load)).toBe("first");

  await leadTo("about:blank");
  await until(
    "a new start page",
    async () => (await isHome()) && !(await page.evaluate(() => document.body.dataset.load)),
  );
});

test("the server's page calls the program, but not the shell, and cannot name another server", async () => {
  const origin = await servePage("<p>The server's page</p>");
  const first = await launch(desktop);
  await first.page.invoke("server_set", { origin: `${origin}/ignored` });
  await first.quit();

  const { page } = await launch(desktop, { home: first.home });
  await page.waitForText("The server's page");
  expect(await page.invoke("runtime_health")).toMatchObject({ mode: "remote", origin });
  await expect(page.invoke("plugin:dialog|open")).rejects.toThrow("not allowed by ACL");
  await expect(page.invoke("server_set", { origin: null })).rejects.toThrow("Only the program's own page");
});

// The page's end of the bridge; page_bridge.h has the other. It runs in the top frame before any other script,
// in a scope of its own, and the shell calls start().

function start({ origin, secret, links, softwareGl }) {
  if (location.origin !== origin) return;

  const handler = window.webkit.messageHandlers.tavix;
  const page = crypto.getRandomValues(new Uint32Array(4)).join("-");
  const post = async (kind, details) =>
    handler.postMessage(JSON.stringify({ secret, page, kind, ...details }));

  const calls = new Map();
  const listeners = new Set();
  let lastCallId = 0;
  let stopped; // why the answers stopped coming, once they have

  // A call rejects with the back end's sentence, a string, only when the back end refused it. A call that never
  // reached it, or whose answer can no longer come, rejects with an Error.
  const undelivered = (error) =>
    error instanceof Error ? error : new Error(String(error?.message ?? error), { cause: error });

  function request(kind, details) {
    if (stopped) return Promise.reject(stopped);
    const id = ++lastCallId;
    return new Promise((resolve, reject) => {
      calls.set(id, { resolve, reject });
      post(kind, { id, ...details }).catch((error) => fail(id, undelivered(error)));
    });
  }

  const invoke = (command, args) => request("invoke", { command, args });

  function settle({ id, ok, error }) {
    const call = calls.get(id);
    calls.delete(id);
    if (error === undefined) call?.resolve(ok);
    else call?.reject(error);
  }

  function fail(id, error) {
    calls.get(id)?.reject(error);
    calls.delete(id);
  }

  function stop(error) {
    stopped = undelivered(error);
    for (const id of [...calls.keys()]) fail(id, stopped);
  }

  async function listen(event, handle) {
    // A channel's messages are addressed to this page, so it need not subscribe to them.
    const tell = async (command) => event.startsWith("channel://") || invoke(command, { event });
    const listener = { event, handle };
    await tell("plugin:event|listen");
    listeners.add(listener);
    return () => {
      if (listeners.delete(listener)) tell("plugin:event|unlisten");
    };
  }

  function announce({ event, payload }) {
    for (const listener of listeners) {
      try {
        if (listener.event === event) listener.handle({ event, payload });
      } catch (error) {
        reportError(error);
      }
    }
  }

  async function receive() {
    for (let batch; (batch = await post("fetch"));) {
      let followsAnswer = false;
      for (const message of JSON.parse(batch)) {
        const isAnswer = "id" in message;
        if (followsAnswer && !isAnswer) await afterMicrotasks();
        (isAnswer ? settle : announce)(message);
        followsAnswer = isAnswer;
      }
    }
    throw new Error("The program stopped answering this page.");
  }

  post("open").catch(stop);
  receive().catch(stop);
  supplyOfferedFiles(request, (error) => invoke("plugin:dialog|message", { message: String(error) }));
  window.__TAVIX__ = { core: { invoke }, event: { listen }, links, softwareGl };
}

/** Lets whoever awaits an answer act on it before the events that came after it. */
function afterMicrotasks() {
  const { port1, port2 } = new MessageChannel();
  return new Promise((resolve) => {
    port1.onmessage = () => resolve(port1.close());
    port2.postMessage(null);
  });
}

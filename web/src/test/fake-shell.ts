import { act } from "@testing-library/react";

// Each test states the arguments of the commands that it answers.
type Handler = (args: never) => unknown;
type Listener = (event: { event: string; payload: unknown }) => void;

/** Stands in for the desktop shell in unit tests. A command without a handler is refused, as in the program. */
export function installFakeShell(handlers: Record<string, Handler> = {}) {
  const calls: { command: string; args: unknown }[] = [];
  const listeners = new Set<{ name: string; listener: Listener }>();

  window.__TAVIX__ = {
    core: {
      async invoke(command, args) {
        calls.push({ command, args });
        const handler = handlers[command];
        return handler ? handler(args as never) : Promise.reject(`unknown command ${command}`);
      },
    },
    event: {
      async listen(name, listener) {
        const entry = { name, listener };
        listeners.add(entry);
        return () => void listeners.delete(entry);
      },
    },
  };

  return {
    handlers,
    /** The argument objects of every call of a command so far. */
    callsOf: (command: string) => calls.filter((call) => call.command === command).map((call) => call.args),
    listenerCount: () => listeners.size,
    emit: (event: string, payload?: unknown) =>
      act(async () => {
        for (const { name, listener } of [...listeners]) if (name === event) listener({ event, payload });
      }),
  };
}

/** An answer that the test gives when it chooses to. */
export function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((...settle) => ([resolve, reject] = settle));
  return {
    promise,
    resolve: (value: T) => act(async () => resolve(value)),
    reject: (reason: unknown) => act(async () => reject(reason)),
  };
}

import { act } from "@testing-library/react";
import type { Commands, Events } from "@/lib/bridge/bindings";

type Command = keyof Commands;

/**
 * Each test answers the back end's commands by their names, with the arguments that the command takes. An answer
 * may be a part of the record, as much as the test needs, or a promise of it; a refusal rejects with the sentence.
 */
export type Handlers = { [Name in Command]?: (args: Commands[Name]["args"]) => unknown };

type Listener = (event: { event: string; payload: unknown }) => void;

/** Stands in for the desktop shell in unit tests. A command without a handler is refused, as in the program. */
export function installFakeShell(handlers: Handlers = {}) {
  const calls: { command: string; args: unknown }[] = [];
  const listeners = new Set<{ name: string; listener: Listener }>();

  window.__TAVIX__ = {
    core: {
      async invoke(command, args) {
        calls.push({ command, args });
        const handler = handlers[command as Command] as ((args: unknown) => unknown) | undefined;
        return handler ? handler(args) : Promise.reject(`unknown command ${command}`);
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
    callsOf: <Name extends Command>(command: Name) =>
      calls.filter((call) => call.command === command).map((call) => call.args as Commands[Name]["args"]),
    listenerCount: () => listeners.size,
    /** Only as much of the payload as the test needs. */
    emit: <Name extends keyof Events>(event: Name, payload?: Partial<Events[Name]>) =>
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

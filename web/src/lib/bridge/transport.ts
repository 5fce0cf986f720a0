/** The only module that touches the object which the desktop shell defines before any script runs. */

export type Unlisten = () => void;

export type DeploymentLinks = { downloadPage: string; extensionStorePage: string; chatgptUsagePage: string };

type ShellApi = {
  core: { invoke(command: string, args: Record<string, unknown>): Promise<unknown> };
  event?: {
    listen(name: string, handler: (event: { event: string; payload: unknown }) => void): Promise<Unlisten>;
  };
  links?: Partial<DeploymentLinks>;
  /** The shell found that GL is drawn on the processor here. */
  softwareGl?: boolean;
};

declare global {
  interface Window {
    __TAVIX__?: ShellApi;
  }
}

const UNAVAILABLE = "The desktop runtime is not available.";

export const hasShell = () => window.__TAVIX__ !== undefined;
export const hasShellEvents = () => window.__TAVIX__?.event !== undefined;

/** An address that the build was configured with, or "" when it has none. */
export const deploymentLink = (name: keyof DeploymentLinks) => window.__TAVIX__?.links?.[name] ?? "";

/** Whether the shell says that GL, and so WebGL, is drawn on the processor; WebKit does not tell the page. */
export const shellDrawsGlInSoftware = () => window.__TAVIX__?.softwareGl === true;

/** How every call fails: `message` is the back end's sentence, or why the call never got there. */
export class CommandError extends Error {
  /** True when the back end answered with a refusal, false when the call never reached it. */
  readonly refused: boolean;

  constructor(message: string, refused: boolean, cause?: unknown) {
    super(message, { cause });
    this.name = "CommandError";
    this.refused = refused;
  }
}

/**
 * The shell rejects with the back end's sentence, as plain text, only when the back end refused the call; a call
 * that never reached it, or whose answer could not come back, rejects with an `Error`.
 */
function commandError(reason: unknown): CommandError {
  if (typeof reason === "string") return new CommandError(reason, true);
  return new CommandError(reason instanceof Error ? reason.message : String(reason), false, reason);
}

/** Rejects with a `CommandError` and nothing else. */
export async function invoke<T = void>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  const shell = window.__TAVIX__;
  if (!shell) throw new CommandError(UNAVAILABLE, false);
  try {
    return (await shell.core.invoke(command, args)) as T;
  } catch (reason) {
    throw commandError(reason);
  }
}

/** Rejects with a `CommandError` and nothing else. */
export async function listen<T>(name: string, handler: (payload: T) => void): Promise<Unlisten> {
  const events = window.__TAVIX__?.event;
  if (!events) throw new CommandError(UNAVAILABLE, false);
  try {
    return await events.listen(name, ({ payload }) => handler(payload as T));
  } catch (reason) {
    throw commandError(reason);
  }
}

/** A per-call channel's id, with the record that the command sends on it (`ipc::Channel` in the back end). */
export type Channel<Message> = string & { readonly message?: Message };

/** Opens a per-call channel. Pass its `id` as the command's argument, and close it when the stream has ended. */
export async function openChannel<T>(
  onMessage: (message: T) => void,
): Promise<{ id: Channel<T>; close: Unlisten }> {
  const id: Channel<T> = crypto.randomUUID();
  return { id, close: await listen(`channel://${id}`, onMessage) };
}

/** Ends a subscription that may still be registering, or may have failed to. */
export function release(subscription: Promise<Unlisten>): void {
  subscription.then((unlisten) => unlisten()).catch(() => {});
}

import { CommandError } from "./bridge/transport";

/** The sentence to show for a failure, whether it is an `Error` or the back end's bare text. */
export function errorText(error: unknown, fallback = "Something went wrong."): string {
  const text = error instanceof Error ? error.message : typeof error === "string" ? error : "";
  return text || fallback;
}

/** For the failures of background work, after which a view simply keeps what it had. */
export function ignoreFailure(): void {}

/** The back end's own sentence when it refused a direct call, and `fallback` for any other failure. */
export function refusalText(error: unknown, fallback: string): string {
  return error instanceof CommandError && error.refused && error.message ? error.message : fallback;
}

import { readStored, writeStored } from "./storage";

const SEEN_KEY = "tavix.ai-onboarding.seen";

// Holds the choice until the page is reloaded even when the storage refuses it.
let seen = false;

export function hasSeenOnboarding(): boolean {
  return seen || readStored(SEEN_KEY) === "1";
}

export function completeOnboarding(): void {
  seen = true;
  writeStored(SEEN_KEY, "1");
}

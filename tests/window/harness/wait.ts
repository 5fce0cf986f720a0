import { vi } from "vitest";

/** Polls until `probe` gives something truthy without throwing, and answers that. */
export function until<T>(what: string, probe: () => T | Promise<T>): Promise<NonNullable<T>> {
  const attempt = async () => {
    const found = await probe();
    if (!found) throw new Error(`Gave up waiting for ${what}`);
    return found;
  };
  return vi.waitFor(attempt, { timeout: 60_000, interval: 50 });
}

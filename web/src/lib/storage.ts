/** Local storage that never throws: one that cannot be read or written counts as empty. */
export function readStored(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function writeStored(key: string, value: string): void {
  try {
    localStorage.setItem(key, value);
  } catch {
    // What is kept here is a convenience; the interface works without it.
  }
}

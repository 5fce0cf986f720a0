import { readStored, writeStored } from "@/lib/storage";
import { onFloor, type Point } from "./layout";

const KEY_PREFIX = "tavix.office.position.v1.";

export function savePosition(botId: string, { x, z }: Point): void {
  writeStored(KEY_PREFIX + botId, JSON.stringify({ x, z }));
}

/** Where the person last walked this robot, if that is still a spot on the floor. */
export function readPosition(botId: string): Point | undefined {
  try {
    const { x, z } = JSON.parse(readStored(KEY_PREFIX + botId) ?? "{}") as Point;
    return onFloor({ x, z }) ? { x, z } : undefined;
  } catch {
    return undefined;
  }
}

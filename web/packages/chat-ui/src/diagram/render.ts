import { darkTokens } from "@tavix/ui-tokens";
import type { Mermaid } from "mermaid";
import { chatMermaidConfig, type DiagramTheme } from "./config";

const MAX_RENDERED = 64;
export const MERMAID_RENDER_TIMEOUT_MS = 15_000;

/** SVG text by theme and source, oldest first; null marks a source that cannot be drawn. */
const rendered = new Map<string, string | null>();
let queue: Promise<unknown> = Promise.resolve();
let renderCount = 0;

const cacheKey = (source: string, theme: DiagramTheme) => `${theme}\n${source}`;

export const cachedMermaidSvg = (source: string, theme: DiagramTheme) =>
  rendered.get(cacheKey(source, theme));

/** One diagram renders at a time, because the library has one global configuration. Never rejects. */
export async function renderMermaidSvg(source: string, theme: DiagramTheme): Promise<string | null> {
  const cached = cachedMermaidSvg(source, theme);
  if (cached !== undefined) return cached;
  const turn = queue.then(() => renderNow(source, theme));
  queue = turn;
  return turn;
}

async function renderNow(source: string, theme: DiagramTheme): Promise<string | null> {
  const cached = cachedMermaidSvg(source, theme);
  if (cached !== undefined) return cached;

  let timer: ReturnType<typeof setTimeout> | undefined;
  const timeout = new Promise<never>((_, reject) => (timer = setTimeout(reject, MERMAID_RENDER_TIMEOUT_MS)));
  try {
    const { default: mermaid } = await Promise.race([import("mermaid"), timeout]);
    const svg = await Promise.race([draw(mermaid, source, theme), timeout]);
    remember(cacheKey(source, theme), svg);
    return svg;
  } catch {
    // The library did not load, or is stuck. Nothing is cached, so a later view tries again.
    return null;
  } finally {
    clearTimeout(timer);
  }
}

/**
 * The library works on text alone and writes labels as SVG text. Nothing of a diagram ever enters the document, where
 * the images and style sheets that it can name would be fetched.
 */
async function draw(mermaid: Mermaid, source: string, theme: DiagramTheme): Promise<string | null> {
  try {
    mermaid.initialize(chatMermaidConfig(darkTokens, theme));
    if (!(await mermaid.parse(source, { suppressErrors: true }))) return null;
    return (await mermaid.render(`diagram-${++renderCount}`, source)).svg;
  } catch {
    return null;
  }
}

function remember(key: string, svg: string | null) {
  rendered.set(key, svg);
  const [oldest] = rendered.keys();
  if (rendered.size > MAX_RENDERED && oldest !== undefined) rendered.delete(oldest);
}

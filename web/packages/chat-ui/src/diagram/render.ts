import { darkTokens } from "@tavix/ui-tokens";
import { chatMermaidConfig, type DiagramTheme } from "./config";
import { openDiagramFrame, type DiagramFrame } from "./frame";

const MAX_RENDERED = 64;
export const MERMAID_RENDER_TIMEOUT_MS = 15_000;

/** SVG text by theme and source, oldest first; null marks a source that cannot be drawn. */
const rendered = new Map<string, string | null>();
let queue: Promise<unknown> = Promise.resolve();
let frame: DiagramFrame | undefined;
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
    frame ??= openDiagramFrame();
    const draw = await Promise.race([frame.ready, timeout]);
    const svg = await Promise.race([
      draw(`diagram-${++renderCount}`, source, chatMermaidConfig(darkTokens, theme)),
      timeout,
    ]);
    remember(cacheKey(source, theme), svg);
    return svg;
  } catch {
    // The library did not load, or is stuck. Nothing is cached, and the next diagram starts afresh.
    frame?.close();
    frame = undefined;
    return null;
  } finally {
    clearTimeout(timer);
  }
}

function remember(key: string, svg: string | null) {
  rendered.set(key, svg);
  const [oldest] = rendered.keys();
  if (rendered.size > MAX_RENDERED && oldest !== undefined) rendered.delete(oldest);
}

import { useEffect, useMemo, useState, useSyncExternalStore } from "react";
import type { DiagramTheme } from "./config";
import { cachedMermaidSvg, renderMermaidSvg } from "./render";
import { mermaidSvgImage, type DiagramImage } from "./svg-image";

const pageTheme = (): DiagramTheme => (document.documentElement.dataset.theme === "light" ? "light" : "dark");

function watchPageTheme(onChange: () => void) {
  const observer = new MutationObserver(onChange);
  observer.observe(document.documentElement, { attributeFilter: ["data-theme"] });
  return () => observer.disconnect();
}

/** The picture of a diagram; nothing while it renders, and when it cannot be drawn. */
export function useDiagram(source: string): DiagramImage | undefined {
  const theme = useSyncExternalStore(watchPageTheme, pageTheme);
  const [drawn, setDrawn] = useState(() => ({ source, svg: cachedMermaidSvg(source, theme) }));

  useEffect(() => {
    let active = true;
    void renderMermaidSvg(source, theme).then((svg) => active && setDrawn({ source, svg }));
    return () => void (active = false);
  }, [source, theme]);

  const svg = drawn.source === source && drawn.svg;
  return useMemo(() => (svg ? mermaidSvgImage(svg) : undefined), [svg]);
}

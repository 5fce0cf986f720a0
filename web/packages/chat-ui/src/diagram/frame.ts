import type { MermaidConfig } from "mermaid";

/** Answers with SVG text, or with null for a source that cannot be drawn. */
export type DrawDiagram = (id: string, source: string, config: MermaidConfig) => Promise<string | null>;

declare global {
  interface Window {
    drawDiagram?: DrawDiagram;
  }
}

export type DiagramFrame = { ready: Promise<DrawDiagram>; close: () => void };

/**
 * Loads the diagram library in an unseen frame. The library lays a diagram out in a live document, which would fetch
 * whatever the diagram names; the frame's content policy forbids that.
 */
export function openDiagramFrame(): DiagramFrame {
  const frame = document.createElement("iframe");
  frame.inert = true;
  frame.style.cssText = "position:fixed;top:0;left:-200vw;width:900px;height:600px;visibility:hidden";
  frame.src = "/diagram.html";
  const ready = new Promise<DrawDiagram>((resolve, reject) => {
    frame.onload = () => {
      const draw = frame.contentDocument?.defaultView?.drawDiagram;
      if (draw) resolve(draw);
      else reject(new Error("The diagram library did not load."));
    };
  });
  document.body.append(frame);
  return { ready, close: () => frame.remove() };
}

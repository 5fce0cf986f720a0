export type DiagramImage = { src: string; width: number; height: number; alt: string };

const ESCAPES: Record<string, string> = { amp: "&", lt: "<", gt: ">", quot: '"', "#39": "'" };

/** A drawn diagram as an image, in which its markup can neither script the page nor fetch anything. */
export function mermaidSvgImage(svg: string): DiagramImage | undefined {
  const root = /<svg\b[^>]*>/.exec(svg)?.[0] ?? "";
  const viewBox = /\sviewBox="([^"]*)"/.exec(root)?.[1] ?? "";
  const [, , width = 0, height = 0] = viewBox
    .trim()
    .split(/[\s,]+/)
    .map(Number);
  if (!(width > 0 && height > 0)) return undefined;

  const sizedRoot = root
    .replace(/\s(?:width|height)="[^"]*"/g, "")
    .replace(/max-width:[^;"]*;?/, "")
    .replace("<svg", `<svg width="${width}" height="${height}"`);
  // Half a surrogate pair cannot be URI-encoded.
  const markup = svg.replace(root, () => sizedRoot).replace(/\p{Surrogate}/gu, "\ufffd");
  const title = /<title\b[^>]*>([^<]*)<\/title>/.exec(svg)?.[1]?.trim();
  return {
    src: `data:image/svg+xml;charset=utf-8,${encodeURIComponent(markup)}`,
    width: Math.ceil(width),
    height: Math.ceil(height),
    alt:
      title?.replace(/&(amp|lt|gt|quot|#39);/g, (entity, name: string) => ESCAPES[name] ?? entity) ||
      "Diagram",
  };
}

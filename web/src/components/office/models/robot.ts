import { mix, palette } from "./palette";
import { Parts } from "./parts";

export const HIP = { x: 0.21, y: 0.35 };
export const HEAD_HEIGHT = 1.17;

/** A robot facing +z. The head is built around its centre and a leg around its hip, where they turn. */
export function robotParts(color: string): Record<"body" | "head" | "leg", Parts> {
  const lighter = mix(color, palette.light, 0.38);
  const [body, head, leg] = [new Parts(), new Parts(), new Parts()];

  leg.add("rounded", palette.frame, [0.16, 0.26, 0.17], [0, -0.11, 0]);
  leg.add("rounded", color, [0.26, 0.15, 0.36], [0, -0.275, 0.04]);

  body.add("rounded", color, [0.65, 0.53, 0.45], [0, 0.58, 0]);
  body.add("rounded", lighter, [0.36, 0.25, 0.05], [0, 0.58, 0.22]);

  head.add("rounded", color, [0.92, 0.63, 0.6], [0, 0, 0]);
  head.add("rounded", palette.dark, [0.74, 0.44, 0.06], [0, -0.01, 0.29]);
  head.add("rounded", palette.light, [0.14, 0.03, 0.02], [0, -0.13, 0.325]);
  head.add("rounded", palette.dark, [0.04, 0.2, 0.04], [0, 0.4, 0]);
  head.add("leaf", lighter, [0.17, 0.17, 0.17], [0, 0.54, 0]);

  for (const side of [-1, 1]) {
    body.add("rounded", color, [0.16, 0.42, 0.2], [side * 0.43, 0.57, 0], [0, 0, side * 0.16]);
    head.add("rounded", palette.light, [0.1, 0.15, 0.02], [side * 0.17, 0.04, 0.325]);
    head.add("rounded", lighter, [0.1, 0.28, 0.28], [side * 0.49, 0, 0]);
  }
  return { body, head, leg };
}

import type { ColorTokens } from "@tavix/ui-tokens";
import type { MermaidConfig } from "mermaid";

export type DiagramTheme = "light" | "dark";

/** An image cannot use the page's web font, and boxes are sized for the font that they were measured with. */
const CHAT_DIAGRAM_FONT =
  'ui-sans-serif, system-ui, -apple-system, "Segoe UI", Roboto, "Helvetica Neue", Arial, sans-serif';

const paint = (color: string, variables: string) =>
  Object.fromEntries(variables.split(/\s+/).map((name) => [name, color]));

export function chatMermaidConfig(palette: ColorTokens, theme: DiagramTheme): MermaidConfig {
  const darkMode = theme === "dark";
  return {
    startOnLoad: false,
    securityLevel: "strict",
    secure: [
      "secure",
      "securityLevel",
      "startOnLoad",
      "maxTextSize",
      "suppressErrorRendering",
      "maxEdges",
      "htmlLabels",
    ],
    suppressErrorRendering: true,
    theme: "base",
    darkMode,
    fontFamily: CHAT_DIAGRAM_FONT,
    themeVariables: {
      darkMode,
      fontFamily: CHAT_DIAGRAM_FONT,
      fontSize: "14px",
      ...paint(palette.card, "background edgeLabelBackground sequenceNumberColor"),
      ...paint(
        palette.foreground,
        `textColor primaryTextColor secondaryTextColor tertiaryTextColor nodeTextColor titleColor noteTextColor
         actorTextColor signalColor signalTextColor labelTextColor loopTextColor`,
      ),
      ...paint(
        palette.mutedForeground,
        `lineColor primaryBorderColor secondaryBorderColor tertiaryBorderColor nodeBorder clusterBorder
         noteBorderColor actorBorder actorLineColor labelBoxBorderColor activationBorderColor`,
      ),
      ...paint(palette.accent, "primaryColor mainBkg actorBkg labelBoxBkgColor"),
      ...paint(palette.secondary, "secondaryColor tertiaryColor noteBkgColor activationBkgColor"),
      clusterBkg: palette.muted,
      errorBkgColor: palette.destructiveFill,
      errorTextColor: palette.destructiveForeground,
    },
  };
}

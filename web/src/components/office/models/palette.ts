import { botColors, darkTokens as tokens } from "@tavix/ui-tokens";
import { Color } from "three";

export function mix(from: string, towards: string, amount: number): string {
  return `#${new Color(from).lerp(new Color(towards), amount).getHexString()}`;
}

export const palette = {
  wood: mix(tokens.accent, tokens.mutedForeground, 0.23),
  wall: mix(tokens.border, tokens.faintForeground, 0.22),
  trim: tokens.faintForeground,
  desk: mix(tokens.faintForeground, tokens.mutedForeground, 0.27),
  planks: [
    tokens.accent,
    mix(tokens.accent, tokens.faintForeground, 0.15),
    mix(tokens.accent, tokens.faintForeground, 0.08),
  ],
  slab: tokens.popover,
  dark: tokens.dialog,
  frame: tokens.border,
  metal: tokens.mutedForeground,
  light: tokens.foreground,
  fabric: mix(tokens.accent, tokens.link, 0.07),
  cushion: mix(tokens.faintForeground, tokens.link, 0.14),
  rug: mix(tokens.border, tokens.link, 0.025),
  glow: mix(tokens.dialog, tokens.link, 0.55),
  sky: mix(tokens.dialog, tokens.link, 0.2),
  lamp: mix(tokens.warning, tokens.foreground, 0.3),
  leaves: [mix(tokens.success, tokens.dialog, 0.35), mix(tokens.success, tokens.dialog, 0.6)],
  /** Muted cousins of the robots' colours, for books and pictures. */
  accents: botColors.map((color) => mix(color, tokens.accent, 0.6)),
};

/** The colour at `index` of a list that repeats without end. */
export function cycle(colors: readonly string[], index: number): string {
  return colors[index % colors.length]!;
}

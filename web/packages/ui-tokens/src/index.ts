/** The one palette of the interface. Every token is also a CSS custom property and a Tailwind colour. */
export const darkTokens = {
  background: "#0C0C10",
  dialog: "#16161A",
  foreground: "#F5F5F7",
  card: "#121217",
  cardForeground: "#F5F5F7",
  popover: "#1A1A20",
  popoverForeground: "#F5F5F7",
  glassFill: "#2C2C2E",
  glassStroke: "#FCFCFC26",
  primary: "#F5F5F5",
  primaryForeground: "#0C0C10",
  secondary: "#2A2A2A",
  secondaryForeground: "#F5F5F7",
  chatUser: "#2A2A2A",
  chatUserForeground: "#FFFFFF",
  muted: "#1A1A20",
  mutedForeground: "#94949E",
  faintForeground: "#6B6B74",
  accent: "#3A3A42",
  accentForeground: "#F5F5F7",
  destructive: "#FF9592",
  destructiveFill: "#E5484D",
  destructiveForeground: "#FFFFFF",
  border: "#27272E",
  input: "#292930",
  ring: "#A1A1AA",
  sidebar: "#111114",
  sidebarForeground: "#F5F5F7",
  sidebarBorder: "#24252A",
  sidebarAccent: "#252525",
  sidebarAccentForeground: "#FFFFFF",
  link: "#459FFE",
  faviconPlate: "#FFFFFF",
  success: "#3FA266",
  warning: "#DB941E",
  statusWorking: "#459FFE",
  unread: "#006CEB",
  workingDot: "#3FA266",
  overlay: "rgba(0, 0, 0, 0.28)",
  scrollbar: "#1F2026",
  scrollbarHover: "#2F313A",
};

export type ColorTokens = typeof darkTokens;

export const botColors = [
  "#3EC5A8",
  "#F5A03C",
  "#6A6BF5",
  "#9B5CF6",
  "#3B82F6",
  "#F2622A",
  "#D9508A",
] as const;

export const RADIUS = "0.75rem";

/** `cardForeground` gives `--card-foreground`. */
export function cssVariableName(token: string): string {
  return `--${token.replace(/[A-Z]/g, (capital) => `-${capital.toLowerCase()}`)}`;
}

/** The rule that declares a palette on the document's root. */
export function tokenStyleSheet(tokens: ColorTokens): string {
  const colors = Object.entries(tokens).map(
    ([name, value]) => `${cssVariableName(name)}:${value.toLowerCase()}`,
  );
  return `:root{${colors.join(";")};--radius:${RADIUS};background:var(--background)}`;
}

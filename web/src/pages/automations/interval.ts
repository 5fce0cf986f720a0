export const DEFAULT_INTERVAL_SECONDS = 3600;

const UNITS = [
  { seconds: 86_400, name: "d" },
  { seconds: 3600, name: "h" },
  { seconds: 60, name: "min" },
];

export function describeInterval(seconds: number): string {
  const unit = UNITS.find((unit) => seconds % unit.seconds === 0);
  return unit ? `every ${seconds / unit.seconds} ${unit.name}` : `every ${seconds}s`;
}

export function parseInterval(text: string): number {
  return Math.max(1, Number.parseInt(text, 10) || DEFAULT_INTERVAL_SECONDS);
}

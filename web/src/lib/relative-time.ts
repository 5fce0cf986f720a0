/** How long ago an RFC 3339 time stamp was, in words; after a week, its date. */
export function formatRelativeTime(stamp: string, now: number | Date = Date.now()): string {
  const time = Date.parse(stamp);
  if (Number.isNaN(time)) return "";
  const seconds = Math.round((Number(now) - time) / 1000);
  if (seconds < 45) return "Just now";
  const span = formatSpan(seconds);
  return span ? `${span} ago` : formatDate(time);
}

/** As `formatRelativeTime`, for a stamp that may lie ahead: "in 5 min". */
export function formatUpcomingTime(stamp: string, now: number | Date = Date.now()): string {
  const time = Date.parse(stamp);
  const seconds = Math.round((time - Number(now)) / 1000);
  if (!(seconds > 0)) return formatRelativeTime(stamp, now);
  if (seconds < 45) return `in ${seconds} s`;
  return `in ${formatSpan(seconds) ?? `${Math.round(seconds / 86_400)} d`}`;
}

function formatSpan(seconds: number): string | undefined {
  const minutes = Math.round(seconds / 60);
  if (minutes < 60) return `${minutes} min`;
  const hours = Math.round(minutes / 60);
  if (hours < 24) return `${hours} h`;
  const days = Math.round(hours / 24);
  return days < 7 ? `${days} d` : undefined;
}

function formatDate(time: number): string {
  return new Date(time).toLocaleDateString(undefined, { month: "short", day: "numeric" });
}

const STAMP_FORMAT = new Intl.DateTimeFormat(undefined, { dateStyle: "medium", timeStyle: "short" });

/** A date and time in the user's locale, medium date and short time; "" for a time that is none. */
export function stamp(moment: string | number): string {
  const date = new Date(moment);
  return Number.isNaN(date.getTime()) ? "" : STAMP_FORMAT.format(date);
}

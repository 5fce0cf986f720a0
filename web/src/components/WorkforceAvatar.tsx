import { cn } from "@tavix/ui-web";

function initials(name: string): string {
  const words = name.trim().split(/\s+/, 2);
  return words.map(([first = ""]) => first.toUpperCase()).join("") || "A";
}

type Props = { name: string; working?: boolean; className?: string };

export function WorkforceAvatar({ name, working = false, className }: Props) {
  return (
    <span
      aria-hidden
      className={cn(
        "relative inline-flex size-9 shrink-0 items-center justify-center rounded-lg bg-secondary text-xs font-medium text-secondary-foreground select-none",
        className,
      )}
    >
      {initials(name)}
      <span
        className={cn(
          "absolute -right-px -bottom-px size-2 rounded-full ring-2 ring-card",
          working ? "bg-working-dot" : "bg-muted-foreground",
        )}
      />
    </span>
  );
}

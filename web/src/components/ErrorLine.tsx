import { cn } from "@tavix/ui-web";

/** Announces a failure's sentence; takes no room without one. */
export function ErrorLine({ error, className }: { error: string | null | undefined; className?: string }) {
  if (!error) return null;
  return (
    <p role="alert" className={cn("text-sm wrap-anywhere whitespace-pre-line text-destructive", className)}>
      {error}
    </p>
  );
}

import { Button } from "@tavix/ui-web";

export function RetryAlert({ message, onRetry }: { message: string; onRetry: () => void }) {
  return (
    <div
      role="alert"
      className="flex items-center justify-between gap-3 rounded-lg border border-destructive/30 bg-destructive/5 px-3 py-2 text-sm text-destructive"
    >
      <span className="min-w-0 wrap-anywhere">{message}</span>
      <Button type="button" variant="outline" size="sm" className="text-foreground" onClick={onRetry}>
        Retry
      </Button>
    </div>
  );
}

import { Button } from "@tavix/ui-web";
import { Shimmer } from "@/components/Shimmer";

export function PendingSignIn({ onCancel }: { onCancel: () => void }) {
  return (
    <div role="status" className="flex items-center justify-between gap-3 text-[0.8125rem]">
      <Shimmer label="Complete sign-in in your browser." />
      <Button variant="ghost" size="sm" onClick={onCancel}>
        Cancel sign-in
      </Button>
    </div>
  );
}

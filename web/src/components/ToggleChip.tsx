import { Button, cn } from "@tavix/ui-web";
import { Check } from "lucide-react";

type ToggleChipProps = {
  label: string;
  pressed: boolean;
  disabled?: boolean;
  onClick: () => void;
};

export function ToggleChip({ label, pressed, disabled, onClick }: ToggleChipProps) {
  return (
    <Button
      type="button"
      size="sm"
      variant={pressed ? "secondary" : "outline"}
      aria-pressed={pressed}
      disabled={disabled}
      className={cn("max-w-full rounded-full", !pressed && "text-muted-foreground")}
      onClick={onClick}
    >
      {pressed && <Check />}
      <span className="truncate">{label}</span>
    </Button>
  );
}

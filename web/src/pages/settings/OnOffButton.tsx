import { Button } from "@tavix/ui-web";

type Props = { label: string; on: boolean; disabled?: boolean; onToggle: () => void };

export function OnOffButton({ label, on, disabled, onToggle }: Props) {
  return (
    <Button
      variant={on ? "default" : "outline"}
      size="sm"
      className="w-12"
      aria-label={label}
      aria-pressed={on}
      disabled={disabled}
      onClick={onToggle}
    >
      {on ? "On" : "Off"}
    </Button>
  );
}

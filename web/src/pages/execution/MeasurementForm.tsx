import { ErrorLine } from "@/components/ErrorLine";
import { Button, Input, Label } from "@tavix/ui-web";
import { type SubmitEvent, useState } from "react";

type Props = { onSave: (value: string, evidence: string) => Promise<void>; onCancel: () => void };

export function MeasurementForm({ onSave, onCancel }: Props) {
  const [value, setValue] = useState("");
  const [evidence, setEvidence] = useState("");
  const [status, setStatus] = useState<"editing" | "saving" | "failed">("editing");
  const saving = status === "saving";

  function submit(event: SubmitEvent) {
    event.preventDefault();
    if (saving) return;
    setStatus("saving");
    onSave(value, evidence).catch(() => setStatus("failed"));
  }

  return (
    <form onSubmit={submit} className="flex flex-col gap-3 border-t border-border pt-3">
      <Label className="flex-col items-stretch gap-1.5">
        Measured value
        <Input
          autoFocus
          required
          maxLength={200}
          value={value}
          onChange={(event) => setValue(event.target.value)}
        />
      </Label>
      <Label className="flex-col items-stretch gap-1.5">
        Evidence source
        <Input
          required
          maxLength={1000}
          value={evidence}
          onChange={(event) => setEvidence(event.target.value)}
        />
      </Label>
      {status === "failed" && <ErrorLine error="Could not save measurement." />}
      <div className="flex gap-2">
        <Button type="submit" disabled={saving}>
          Save measurement
        </Button>
        <Button type="button" variant="ghost" disabled={saving} onClick={onCancel}>
          Cancel
        </Button>
      </div>
    </form>
  );
}

import { Button } from "@tavix/ui-web";
import { Caption, Section } from "@/components/PanelPage";
import { updates, useUpdates, type UpdatePhase, type UpdateState } from "@/lib/bridge/updates";
import { ignoreFailure } from "@/lib/errors";

const BUSY_PHASES: UpdatePhase[] = ["checking", "available", "downloading", "installing"];

function describe({ phase, percent }: UpdateState): string | undefined {
  const details: Partial<Record<UpdatePhase, string>> = {
    checking: "Checking…",
    available: "Checking…",
    downloading: `Downloading ${Math.floor(percent ?? 0)}%`,
    installing: "Installing…",
    "up-to-date": "Up to date",
    error: "Couldn't check for updates",
  };
  return details[phase];
}

export function UpdatesSection() {
  const status = useUpdates();
  if (!status) return null;
  return (
    <Section title="Updates">
      <div className="flex items-center gap-3">
        <Caption title={`Version ${status.currentVersion}`} detail={describe(status)} />
        <Button
          variant="outline"
          size="sm"
          disabled={BUSY_PHASES.includes(status.phase)}
          onClick={() => updates.check().catch(ignoreFailure)}
        >
          Check for updates
        </Button>
      </div>
    </Section>
  );
}

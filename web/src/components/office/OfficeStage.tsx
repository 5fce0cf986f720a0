import { Button } from "@tavix/ui-web";
import { useEffect } from "react";
import { CameraControls } from "./CameraControls";
import { FloorPlan } from "./FloorPlan";
import type { Occupant } from "./layout";
import { useOfficeScene } from "./use-office-scene";

type OfficeStageProps = {
  rows: readonly Occupant[];
  selectedBotId?: string | null;
  onSelect: (botId: string) => void;
  /** Takes the place of `onSelect` wherever robots are chosen by name and cannot be walked about. */
  onChat?: (botId: string) => void;
  meeting?: boolean;
  gathered?: boolean;
  returning?: ReadonlySet<string>;
};

/** One floor or one meeting. It fills its parent, which must have a height. */
export function OfficeStage(props: OfficeStageProps) {
  const { rows, onSelect, onChat = onSelect, meeting = false, gathered = false, returning } = props;
  const selected = props.selectedBotId ?? undefined;
  const meetingSize = meeting ? Math.max(1, rows.length) : 0;
  const { hostRef, scene, unavailable } = useOfficeScene({ onPick: onSelect, meetingSize, returning });

  useEffect(() => scene?.update(rows, selected, gathered), [scene, rows, selected, gathered]);

  return (
    <div className="relative isolate size-full overflow-hidden bg-radial from-white/5 to-transparent to-70%">
      {unavailable ? (
        <FloorPlan rows={rows} selectedBotId={selected} meeting={meeting} onChoose={onChat} />
      ) : (
        <>
          <div ref={hostRef} className="absolute inset-0" />
          <CameraControls scene={scene} />
          <KeyboardRoster rows={rows} selectedBotId={selected} onChoose={onChat} />
        </>
      )}
    </div>
  );
}

type KeyboardRosterProps = {
  rows: readonly Occupant[];
  selectedBotId: string | undefined;
  onChoose: (botId: string) => void;
};

/** The robots for those who cannot point at a canvas. It shows only while it holds the keyboard's focus. */
function KeyboardRoster({ rows, selectedBotId, onChoose }: KeyboardRosterProps) {
  return (
    <div className="pointer-events-none absolute inset-x-4 bottom-4 flex flex-wrap justify-center gap-2 opacity-0 has-focus-visible:opacity-100">
      {rows.map(({ botId, name }) => (
        <Button
          key={botId}
          variant="secondary"
          aria-pressed={botId === selectedBotId}
          onClick={() => onChoose(botId)}
        >
          {name}
        </Button>
      ))}
    </div>
  );
}

import { Office } from "@/components/office/Office";
import { OfficeStage } from "@/components/office/OfficeStage";
import type { Recipient } from "@/lib/bridge/announcements";
import { chat } from "@/lib/bridge/chat";
import { useLive } from "@/lib/use-live";
import { useState } from "react";

type SceneProps = {
  participants: Recipient[];
  selectedId?: string | null;
  onSelect: (botId: string) => void;
};

type RoundtableSceneProps = SceneProps & {
  activeId?: string | null;
  gathered: boolean;
  ended?: boolean;
};

/** The participants at the meeting table and, once the meeting has ended, back at their desks. */
export function RoundtableScene({ activeId, gathered, ended = false, ...scene }: RoundtableSceneProps) {
  const [wasGathered, setWasGathered] = useState(gathered);
  if (gathered && !wasGathered) setWasGathered(true);

  return (
    <section
      aria-label={ended ? "Back at the office" : "Roundtable seating"}
      className="relative isolate h-80 overflow-hidden rounded-xl border border-border sm:h-[min(56vh,36rem)]"
    >
      {ended ? (
        <ReturnToOffice animate={wasGathered} {...scene} />
      ) : (
        <OfficeStage
          meeting
          gathered={gathered}
          rows={scene.participants.map(({ id, name }) => ({ botId: id, name, working: id === activeId }))}
          selectedBotId={scene.selectedId ?? activeId ?? null}
          onSelect={scene.onSelect}
        />
      )}
    </section>
  );
}

function ReturnToOffice({
  participants,
  selectedId = null,
  onSelect,
  animate,
}: SceneProps & { animate: boolean }) {
  const [returning] = useState(() => new Set(participants.map(({ id }) => id)));
  const { data: rows, error } = useLive(chat.dashboard);
  if (!rows && !error) return null;

  const occupants = rows?.some(({ botId }) => returning.has(botId))
    ? rows
    : participants.map(({ id, name }) => ({ botId: id, name, working: false }));
  return (
    <Office
      agents={occupants}
      selectedBotId={selectedId}
      returning={returning}
      animateReturn={animate}
      onSelect={onSelect}
      onClearSelection={() => selectedId && onSelect(selectedId)}
    />
  );
}

import { Button, cn, IconButton } from "@tavix/ui-web";
import { ChevronLeft, ChevronRight, MessageCircle, X } from "lucide-react";
import { useMemo, useState } from "react";
import { identityColor, type Occupant, seatsPerFloor } from "./layout";
import { OfficeStage } from "./OfficeStage";
import { PILL } from "./pill";

const NOBODY: ReadonlySet<string> = new Set();

type OfficeProps = {
  agents: readonly Occupant[];
  selectedBotId?: string | null;
  onSelect: (botId: string) => void;
  onClearSelection: () => void;
  /** The bots that come back from a meeting. Only they can be picked, and nobody can be walked about. */
  returning?: ReadonlySet<string>;
  animateReturn?: boolean;
};

/** Every agent, a floor at a time. It fills its parent, which must have a height. */
export function Office(props: OfficeProps) {
  const {
    agents,
    selectedBotId = null,
    onSelect,
    onClearSelection,
    returning,
    animateReturn = false,
  } = props;
  const sorted = useMemo(() => agents.toSorted((a, b) => a.botId.localeCompare(b.botId)), [agents]);
  const floors = Math.max(1, Math.ceil(sorted.length / seatsPerFloor));

  function floorOf(matches: (botId: string) => boolean | undefined): number | undefined {
    const index = sorted.findIndex(({ botId }) => matches(botId));
    return index < 0 ? undefined : Math.floor(index / seatsPerFloor);
  }

  const [rememberedFloor, setRememberedFloor] = useState<number>();
  const [playerId, setPlayerId] = useState<string>();
  const [returnEnded, setReturnEnded] = useState(false);

  const [knownSelection, setKnownSelection] = useState(selectedBotId);
  if (selectedBotId !== knownSelection) {
    setKnownSelection(selectedBotId);
    if (selectedBotId !== null) setPlayerId(undefined);
  }

  const selectedFloor = floorOf((botId) => botId === selectedBotId);
  if (selectedFloor !== undefined && selectedFloor !== rememberedFloor) setRememberedFloor(selectedFloor);
  const startingFloor = floorOf((botId) => returning?.has(botId)) ?? 0;
  const floor = selectedFloor ?? Math.min(rememberedFloor ?? startingFloor, floors - 1);

  const rows = useMemo(
    () => sorted.slice(floor * seatsPerFloor, (floor + 1) * seatsPerFloor),
    [sorted, floor],
  );
  const player = rows.find(({ botId }) => botId === playerId);

  function pick(botId: string): void {
    if (returning) {
      if (returning.has(botId)) onSelect(botId);
    } else if (botId === playerId || botId === selectedBotId) {
      setPlayerId(undefined);
      onSelect(botId);
    } else {
      if (selectedBotId !== null) onClearSelection();
      setPlayerId(botId);
    }
  }

  function goToFloor(next: number): void {
    setPlayerId(undefined);
    setReturnEnded(true);
    setRememberedFloor(next);
    onClearSelection();
  }

  return (
    <div className="relative isolate size-full">
      <OfficeStage
        rows={rows}
        selectedBotId={playerId ?? selectedBotId}
        onSelect={pick}
        onChat={returning ? undefined : onSelect}
        returning={returning && (animateReturn && !returnEnded ? returning : NOBODY)}
      />
      {floors > 1 && <FloorPager floor={floor} floors={floors} onChange={goToFloor} />}
      {player && (
        <PlayerCard
          player={player}
          onChat={() => pick(player.botId)}
          onDeselect={() => setPlayerId(undefined)}
        />
      )}
    </div>
  );
}

type FloorPagerProps = { floor: number; floors: number; onChange: (floor: number) => void };

function FloorPager({ floor, floors, onChange }: FloorPagerProps) {
  const step = (label: string, to: number, Icon: typeof ChevronLeft) => (
    <IconButton
      label={label}
      side="bottom"
      className="rounded-full"
      disabled={to < 0 || to >= floors}
      onClick={() => onChange(to)}
    >
      <Icon />
    </IconButton>
  );

  return (
    <div className={cn(PILL, "absolute top-4 left-16 flex h-10 items-center gap-1 px-[3px]")}>
      {step("Previous floor", floor - 1, ChevronLeft)}
      <span aria-live="polite" className="text-[0.8125rem] font-medium tabular-nums">
        Floor {floor + 1} / {floors}
      </span>
      {step("Next floor", floor + 1, ChevronRight)}
    </div>
  );
}

type PlayerCardProps = { player: Occupant; onChat: () => void; onDeselect: () => void };

function PlayerCard({ player, onChat, onDeselect }: PlayerCardProps) {
  return (
    <div
      className={cn(
        PILL,
        "absolute bottom-6 left-1/2 flex -translate-x-1/2 items-center gap-2 py-2 pr-2 pl-5",
      )}
    >
      <span className="size-2.5 shrink-0 rounded-full" style={{ background: identityColor(player.botId) }} />
      <div className="mr-3 ml-1 max-w-56 min-w-0">
        <p className="truncate text-sm font-medium">{player.name}</p>
        <p className="truncate text-xs text-muted-foreground">Click the floor to move</p>
      </div>
      <Button className="rounded-full" onClick={onChat}>
        <MessageCircle /> Chat
      </Button>
      <IconButton label="Deselect agent" className="rounded-full" onClick={onDeselect}>
        <X />
      </IconButton>
    </div>
  );
}

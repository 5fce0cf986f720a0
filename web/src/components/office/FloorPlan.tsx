import { Button, Card, cn } from "@tavix/ui-web";
import { identityColor, meetingSeat, type Occupant, stationOf } from "./layout";
import { readPosition } from "./positions";

const OFFICE_FURNITURE = [
  "top-[15%] left-[19%] h-[13%] w-[42%] rounded-lg",
  "top-[49%] left-[60%] h-[13%] w-[24%] rotate-6 rounded-lg",
  "top-[56%] left-[8%] h-[24%] w-[7%] rounded-xl",
  "top-[7%] left-[83%] h-[9%] w-[12%] rounded-md",
];
const MEETING_FURNITURE = [
  "top-[32%] left-[29%] h-[36%] w-[42%] rounded-[50%]",
  "top-[6%] left-[11%] h-[28%] w-1.5 rounded-full",
  "top-[72%] left-[4%] h-[18%] w-[5%] rounded-md",
  "top-[7%] left-[83%] h-[9%] w-[12%] rounded-md",
];

type FloorPlanProps = {
  rows: readonly Occupant[];
  selectedBotId: string | undefined;
  meeting: boolean;
  onChoose: (botId: string) => void;
};

/** The office without 3-D. */
export function FloorPlan({ rows, selectedBotId, meeting, onChoose }: FloorPlanProps) {
  return (
    <Card role="group" aria-label="Floor plan" className="absolute inset-x-[6%] inset-y-[17%] rounded-3xl">
      {(meeting ? MEETING_FURNITURE : OFFICE_FURNITURE).map((shape) => (
        <div key={shape} className={cn("absolute border border-white/6 bg-white/4", shape)} />
      ))}
      {rows.map(({ botId, name }, index) => {
        const { x, z } = meeting
          ? meetingSeat(index, rows.length)
          : (readPosition(botId) ?? stationOf(index));
        const selected = botId === selectedBotId;
        // Two stations at one height stand 22 % of the plan apart, so that on a narrow plan a button is held
        // below that, and its own width, not the room left to the plan's edge, decides where it is cut.
        return (
          <Button
            key={botId}
            variant={selected ? "default" : "secondary"}
            aria-pressed={selected}
            title={name}
            className="absolute w-max max-w-[min(7rem,21%)] -translate-1/2 rounded-full px-2 text-xs"
            style={{ left: `${50 + 7.2 * x}%`, top: `${50 + 10 * z}%` }}
            onClick={() => onChoose(botId)}
          >
            <span className="size-2 shrink-0 rounded-full" style={{ background: identityColor(botId) }} />
            <span className="truncate">{name}</span>
          </Button>
        );
      })}
    </Card>
  );
}

import { Card, IconButton, Switch } from "@tavix/ui-web";
import { CalendarClock, Trash2 } from "lucide-react";
import { Caption, EmptyState, Note, PanelPage, RowList } from "@/components/PanelPage";
import { agentName } from "@/lib/agent-names";
import { chat, type Routine } from "@/lib/bridge/chat";
import { ignoreFailure } from "@/lib/errors";
import { formatRelativeTime, formatUpcomingTime } from "@/lib/relative-time";
import { useLive } from "@/lib/use-live";
import { describeInterval } from "./interval";
import { RoutineForm } from "./RoutineForm";

export function AutomationsPage() {
  const routines = useLive(chat.listRoutines);
  const agents = useLive(chat.dashboard).data;

  return (
    <PanelPage
      title="Automations"
      subtitle="Prompts your agents run on a schedule, even while you are away."
      className="max-w-6xl"
    >
      {routines.data?.length === 0 && <EmptyState icon={CalendarClock}>No automations yet.</EmptyState>}
      {!!routines.data?.length && (
        <Card className="py-3 pr-3 pl-4">
          <RowList>
            {routines.data.map((routine) => (
              <RoutineRow
                key={routine.id}
                routine={routine}
                botName={agentName(agents, routine.botId)}
                onChanged={routines.refresh}
              />
            ))}
          </RowList>
        </Card>
      )}
      <RoutineForm agents={agents ?? []} onCreated={routines.refresh} />
      {agents?.length === 0 && <Note>Create an agent first.</Note>}
    </PanelPage>
  );
}

type RoutineRowProps = { routine: Routine; botName: string; onChanged: () => void };

function RoutineRow({ routine, botName, onChanged }: RoutineRowProps) {
  const { id, name, enabled, intervalSeconds, lastRunAt, nextRunAt } = routine;
  return (
    <li className="flex items-center gap-3">
      <Switch
        aria-label={`${enabled ? "Pause" : "Resume"} ${name}`}
        checked={enabled}
        onCheckedChange={(on) =>
          chat.setRoutineEnabled({ routineId: id, enabled: on }).then(onChanged, ignoreFailure)
        }
      />
      <Caption title={name} detail={`${botName} · ${describeInterval(intervalSeconds)}`} />
      <span className="shrink-0 text-xs text-muted-foreground">
        {lastRunAt
          ? `last run ${formatRelativeTime(lastRunAt)}`
          : `next run ${formatUpcomingTime(nextRunAt)}`}
      </span>
      <IconButton
        label={`Delete ${name}`}
        onClick={() => chat.removeRoutine({ routineId: id }).then(onChanged, ignoreFailure)}
      >
        <Trash2 />
      </IconButton>
    </li>
  );
}

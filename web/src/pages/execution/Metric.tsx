import { Disclosure } from "@/components/Disclosure";
import { countDone } from "@/components/plan/plan";
import { WorkforceAvatar } from "@/components/WorkforceAvatar";
import {
  announcements,
  type Goal,
  type MeasurementView,
  type WorkspaceMeeting,
  type GoalMonitor,
} from "@/lib/bridge/announcements";
import { planPath } from "@/lib/paths";
import { Button, Progress } from "@tavix/ui-web";
import { Plus } from "lucide-react";
import { useState } from "react";
import { Link, useLocation } from "react-router";
import { MeasurementForm } from "./MeasurementForm";
import { stamp } from "@/lib/relative-time";
import { type MeasuredGoal, measurementsOf, meetingLabel, memberOf } from "./workspace";

const MONITOR_NOTES: Partial<Record<GoalMonitor["state"], string>> = {
  source: "Source unavailable. Check the report location or read-only integration.",
  owner: "Assigned agent unavailable.",
  unverified: "No verifiable reading in the source.",
  connection: "Check the agent’s model connection and scheduled access.",
  retry: "Check interrupted.",
};

/** One goal of a plan: its latest reading, who watches it, and the work that serves it. */
export function Metric({ item, onMeasured }: { item: MeasuredGoal; onMeasured: () => void }) {
  const { meeting, goal, tasks } = item;
  const { search } = useLocation();
  const [form, setForm] = useState<"unused" | "open" | "closed">("unused");

  const history = measurementsOf(item);
  const monitor = meeting.monitors.find(({ goalId }) => goalId === goal.id);
  const note = monitor && MONITOR_NOTES[monitor.state];
  const checking = monitor?.state === "checking";
  const owner = memberOf(meeting, goal.ownerId)?.name ?? goal.ownerId;
  const done = countDone(tasks);

  async function save(value: string, evidence: string) {
    await announcements.measure({ id: meeting.id, goal: goal.id, value, evidence });
    setForm("closed");
    onMeasured();
  }

  return (
    <article className="flex min-w-0 flex-col gap-3 rounded-xl border border-border bg-card p-4 text-sm wrap-anywhere">
      <div className="flex flex-col gap-1">
        <Link
          to={planPath(meeting.id) + search}
          className="truncate text-xs text-muted-foreground hover:underline"
        >
          {meetingLabel(meeting)}
        </Link>
        <h2 className="text-base font-semibold">{goal.objective}</h2>
        <p className="text-muted-foreground">{goal.keyResult}</p>
      </div>
      <Reading goal={goal} latest={history[0]} />
      <div className="flex items-center gap-2.5">
        <WorkforceAvatar name={owner} working={checking || tasks.some(({ state }) => state === "running")} />
        <div className="min-w-0">
          <p className="truncate font-medium">{owner}</p>
          <p className="text-xs text-muted-foreground">
            {checking ? "Checking source…" : "Daily monitoring"}
          </p>
        </div>
        <p className="ml-auto shrink-0 text-xs text-muted-foreground">
          {done} of {tasks.length} linked tasks done
        </p>
      </div>
      {tasks.length > 0 && <Progress aria-label="Linked task progress" value={(done / tasks.length) * 100} />}
      {note && (
        <p className="text-xs text-warning">
          {note} {monitor.retryAfter > 0 && `Retry · ${stamp(monitor.retryAfter * 1000)}`}
        </p>
      )}
      <History meeting={meeting} entries={history} />
      {form === "open" ? (
        <MeasurementForm onSave={save} onCancel={() => setForm("closed")} />
      ) : (
        <Button
          variant="outline"
          size="sm"
          className="w-fit"
          autoFocus={form === "closed"}
          onClick={() => setForm("open")}
        >
          <Plus /> Record measurement
        </Button>
      )}
    </article>
  );
}

function Reading({ goal, latest }: { goal: Goal; latest: MeasurementView | undefined }) {
  return (
    <div className="flex flex-col gap-2 rounded-lg bg-muted p-3 text-xs text-muted-foreground">
      <div className="flex flex-wrap items-baseline justify-between gap-x-3">
        <h3 className="text-sm font-medium text-foreground">{goal.kpi}</h3>
        {latest?.targetMet === true && <p className="text-success">Target met at last reading</p>}
        {latest?.targetMet === false && <p>Target not met at last reading</p>}
      </div>
      <dl className="grid grid-flow-col grid-cols-2 grid-rows-[auto_auto] gap-x-3">
        <dt>Latest value</dt>
        <dd className={latest ? "text-xl font-semibold text-foreground" : "text-xl"}>
          {latest?.value ?? "Not measured"}
        </dd>
        <dt>Target</dt>
        <dd className="text-xl font-semibold text-foreground">{goal.target}</dd>
      </dl>
      <p>
        {goal.source} · {goal.cadence} · {goal.deadline}
      </p>
    </div>
  );
}

function History({ meeting, entries }: { meeting: WorkspaceMeeting; entries: MeasurementView[] }) {
  const latest = entries[0];
  if (!latest) return null;
  const who = (agentId: string | null) =>
    agentId ? (memberOf(meeting, agentId)?.name ?? "Agent") : "Manual";
  return (
    <Disclosure
      className="text-xs"
      summary={`History · ${latest.agentId ? "Automatic" : "Manual"} · ${stamp(latest.recordedAt)}`}
    >
      <ol
        tabIndex={0}
        className="flex max-h-48 flex-col gap-1.5 overflow-y-auto pl-4.5 text-muted-foreground"
      >
        {entries.map(({ value, agentId, evidence, recordedAt }, index) => (
          <li key={index}>
            <strong className="font-medium text-foreground">{value}</strong> · {who(agentId)} · {evidence} ·{" "}
            {stamp(recordedAt)}
          </li>
        ))}
      </ol>
    </Disclosure>
  );
}

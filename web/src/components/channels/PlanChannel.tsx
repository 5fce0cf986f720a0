import { ErrorLine } from "@/components/ErrorLine";
import { nameOf, taskTitle } from "@/components/plan/plan";
import {
  type AnnouncementView,
  announcements,
  type Post,
  type CoordinationView,
} from "@/lib/bridge/announcements";
import { usePoll } from "@/lib/use-poll";
import { Badge, NativeSelect, NativeSelectOption } from "@tavix/ui-web";
import { useState } from "react";
import { ChannelComposer } from "./ChannelComposer";
import { CHANNEL_SCHEDULE, ChannelMessages } from "./ChannelMessages";
import { entryBody, entrySender, KIND_LABELS } from "./entries";

const POST_KINDS: Post["kind"][] = ["update", "task", "change", "deadline"];

/** The channel of the team that carries out one plan. */
export function PlanChannel({
  announcement,
  plan,
}: {
  announcement: AnnouncementView;
  plan: CoordinationView;
}) {
  const { id } = announcement;
  const { data, failure, restart } = usePoll(() => announcements.channelList({ id }), CHANNEL_SCHEDULE, id);
  const [kind, setKind] = useState<Post["kind"]>("update");
  const [taskId, setTaskId] = useState("");
  const followUp = kind !== "update";
  const agents = announcement.recipients.map(({ recipient }) => recipient);

  function compose(body: string): Post | null {
    if (!followUp) return { kind, body };
    return taskId ? { kind, body, taskId } : null;
  }

  const messages = (data ?? []).map((entry) => ({
    ...entry,
    sender: entrySender(entry, agents),
    body: entryBody(entry),
    context: (
      <>
        {entry.recipientId && <span>→ {nameOf(agents, entry.recipientId)}</span>}
        <Badge variant={entry.kind === "overdue" ? "destructive" : "outline"}>
          {KIND_LABELS[entry.kind]}
        </Badge>
        {entry.taskId && <span>{taskTitle(plan, entry.taskId)}</span>}
      </>
    ),
  }));

  return (
    <section
      aria-label="Team channel"
      className="grid gap-4 rounded-xl border border-border bg-card p-4 lg:grid-cols-[minmax(0,3fr)_minmax(0,2fr)]"
    >
      <div className="flex flex-col gap-2 text-sm">
        {failure ? (
          <ErrorLine error="Could not load the team channel." />
        ) : (
          messages.length === 0 && (
            <p role="status" className="m-auto text-muted-foreground">
              {data ? "No messages yet." : "Loading messages…"}
            </p>
          )
        )}
        <ChannelMessages messages={messages} />
      </div>
      <ChannelComposer
        placeholder={followUp ? "Message to the task owner" : "Message to the team"}
        compose={compose}
        send={(requestId, post) => announcements.channelSend({ id, requestId, post })}
        onSent={restart}
      >
        <div className="mb-1 grid grid-cols-2 gap-2">
          <NativeSelect
            aria-label="Message type"
            className="w-full"
            value={kind}
            onChange={(event) => setKind(event.target.value as Post["kind"])}
          >
            {POST_KINDS.map((option) => (
              <NativeSelectOption key={option} value={option}>
                {KIND_LABELS[option]}
              </NativeSelectOption>
            ))}
          </NativeSelect>
          {followUp && (
            <NativeSelect
              aria-label="Task"
              required
              className="w-full"
              value={taskId}
              onChange={(event) => setTaskId(event.target.value)}
            >
              <NativeSelectOption value="">Select a task</NativeSelectOption>
              {plan.tasks.map((task) => (
                <NativeSelectOption key={task.id} value={task.id}>
                  {task.title}
                </NativeSelectOption>
              ))}
            </NativeSelect>
          )}
        </div>
      </ChannelComposer>
    </section>
  );
}

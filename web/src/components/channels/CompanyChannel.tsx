import { ErrorLine } from "@/components/ErrorLine";
import { companyChannel } from "@/lib/bridge/company-channel";
import { usePoll } from "@/lib/use-poll";
import { ChannelComposer } from "./ChannelComposer";
import { CHANNEL_SCHEDULE, ChannelMessages } from "./ChannelMessages";

/** The channel that every agent of the company reads. */
export function CompanyChannel() {
  const { data, failure, restart } = usePoll(companyChannel.list, CHANNEL_SCHEDULE);
  return (
    <section
      aria-label="General channel"
      className="flex flex-col gap-4 rounded-xl border border-border bg-card p-4"
    >
      <h2 className="text-sm font-semibold">General channel</h2>
      {failure && <ErrorLine error="Could not load messages." />}
      <ChannelMessages messages={data ?? []} newestOnTop />
      <ChannelComposer
        placeholder="Message to everyone"
        compose={(body) => body}
        send={(requestId, body) => companyChannel.send({ requestId, body })}
        onSent={restart}
      />
    </section>
  );
}

import { Activity, ShieldCheck, Wrench } from "lucide-react";
import { useNavigate } from "react-router";
import { ListButton } from "@/components/ListButton";
import { Caption, EmptyState, ListCard } from "@/components/PanelPage";
import { RelativeTime } from "@/components/RelativeTime";
import { chat } from "@/lib/bridge/chat";
import { threadPath } from "@/lib/paths";
import { useLive } from "@/lib/use-live";

const FEED_LIMIT = 50;

export function RecentActivity() {
  const navigate = useNavigate();
  const entries = useLive(() => chat.activityFeed({ limit: FEED_LIMIT })).data;
  if (entries?.length === 0) return <EmptyState icon={Activity}>No activity yet.</EmptyState>;

  return (
    <ListCard>
      {entries?.map(({ id, botId, botName, threadId, kind, content, createdAt }) => {
        const Icon = kind === "approval" ? ShieldCheck : Wrench;
        return (
          <li key={id}>
            <ListButton onClick={() => navigate(threadPath(botId, threadId))}>
              <Icon className="size-4 shrink-0 text-faint-foreground" />
              <Caption title={botName} detail={content} />
              <RelativeTime stamp={createdAt} />
            </ListButton>
          </li>
        );
      })}
    </ListCard>
  );
}

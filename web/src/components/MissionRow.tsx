import { ContextMenu, ContextMenuContent, ContextMenuItem, ContextMenuTrigger } from "@tavix/ui-web";
import { CircleStop } from "lucide-react";
import type { ReactNode } from "react";
import { chat, type ChatThread } from "@/lib/bridge/chat";
import { ignoreFailure } from "@/lib/errors";
import { formatRelativeTime } from "@/lib/relative-time";

type Props = {
  mission: Pick<ChatThread, "id" | "updatedAt">;
  running: boolean;
  onOpen: () => void;
  children: ReactNode;
};

/** One mission of a list. While its turn runs, its context menu can cancel it. */
export function MissionRow({ mission, running, onOpen, children }: Props) {
  return (
    <ContextMenu disabled={!running}>
      <ContextMenuTrigger
        render={<button type="button" />}
        className="flex w-full items-center gap-3 rounded-lg px-3 py-2.5 text-left text-sm -outline-offset-2 transition-colors hover:bg-white/5"
        onClick={onOpen}
      >
        {children}
        <time dateTime={mission.updatedAt} className="ml-auto shrink-0 text-xs text-muted-foreground">
          {formatRelativeTime(mission.updatedAt)}
        </time>
      </ContextMenuTrigger>
      <ContextMenuContent>
        <ContextMenuItem
          variant="destructive"
          onClick={() => chat.cancelThread(mission.id).catch(ignoreFailure)}
        >
          <CircleStop />
          Cancel mission
        </ContextMenuItem>
      </ContextMenuContent>
    </ContextMenu>
  );
}

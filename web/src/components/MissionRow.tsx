import { ContextMenu, ContextMenuContent, ContextMenuItem, ContextMenuTrigger } from "@tavix/ui-web";
import { CircleStop } from "lucide-react";
import type { ReactNode } from "react";
import { chat, type Thread } from "@/lib/bridge/chat";
import { ignoreFailure } from "@/lib/errors";
import { ListButton } from "./ListButton";
import { RelativeTime } from "./RelativeTime";

type Props = {
  mission: Pick<Thread, "id" | "updatedAt">;
  running: boolean;
  onOpen: () => void;
  /** Stop answers once the turn has ended, cancelled or, when it had already finished, with its reply. */
  onStopped: () => void;
  children: ReactNode;
};

/** One mission of a list. While its turn runs, its context menu can cancel it. */
export function MissionRow({ mission, running, onOpen, onStopped, children }: Props) {
  return (
    <ContextMenu disabled={!running}>
      <ContextMenuTrigger render={<ListButton />} onClick={onOpen}>
        {children}
        <RelativeTime stamp={mission.updatedAt} />
      </ContextMenuTrigger>
      <ContextMenuContent>
        <ContextMenuItem
          variant="destructive"
          onClick={() => chat.cancelThread({ threadId: mission.id }).then(onStopped, ignoreFailure)}
        >
          <CircleStop />
          Cancel mission
        </ContextMenuItem>
      </ContextMenuContent>
    </ContextMenu>
  );
}

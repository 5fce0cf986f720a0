import { cn, IconButton, type ButtonProps } from "@tavix/ui-web";
import {
  ChevronUp,
  History,
  Maximize2,
  Minimize2,
  Minus,
  Monitor,
  SlidersHorizontal,
  SquarePen,
  X,
  type LucideIcon,
} from "lucide-react";
import { Link } from "react-router";
import { agentMissionsPath } from "@/lib/paths";
import type { OfficeChat } from "./office-chat";

export type Presentation = "compact" | "expanded" | "minimized";

const SIZE_BUTTONS = {
  compact: { label: "Expand chat", icon: Maximize2 },
  expanded: { label: "Restore chat size", icon: Minimize2 },
  minimized: { label: "Restore chat", icon: ChevronUp },
};

type Props = {
  botId: string;
  name: string;
  working: boolean;
  hasDesktop: boolean;
  optionsOpen: boolean;
  presentation: Presentation;
  office: OfficeChat;
  onToggleOptions: () => void;
  onPresent: (presentation: Presentation) => void;
};

export function ConversationHeader({
  botId,
  name,
  working,
  presentation,
  office,
  onPresent,
  ...props
}: Props) {
  const status = working ? "Working" : "Idle";
  return (
    <header className="flex h-11 shrink-0 items-center gap-0.5 pr-2 pl-4">
      <span
        role="img"
        title={status}
        aria-label={status}
        className={cn(
          "size-2 shrink-0 rounded-full",
          working ? "bg-working-dot ring-3 ring-working-dot/25" : "bg-faint-foreground",
        )}
      />
      <h2 className="mx-2 min-w-0 flex-1 truncate font-medium">{name}</h2>
      {presentation !== "minimized" && (
        <>
          {props.hasDesktop && (
            <Action label="Show desktop" icon={Monitor} onClick={() => onPresent("expanded")} />
          )}
          <Action label="New mission" icon={SquarePen} onClick={office.onNew} />
          <Action label="Mission history" icon={History} render={<Link to={agentMissionsPath(botId)} />} />
          <Action
            label="Mission options"
            icon={SlidersHorizontal}
            aria-expanded={props.optionsOpen}
            onClick={props.onToggleOptions}
          />
          <span aria-hidden className="mx-1 h-4 w-px bg-white/10" />
          <Action label="Minimize chat" icon={Minus} onClick={() => onPresent("minimized")} />
        </>
      )}
      <Action
        {...SIZE_BUTTONS[presentation]}
        onClick={() => onPresent(presentation === "compact" ? "expanded" : "compact")}
      />
      <Action label="Close chat" icon={X} onClick={office.onClose} />
    </header>
  );
}

function Action({ icon: Icon, ...props }: ButtonProps & { label: string; icon: LucideIcon }) {
  return (
    <IconButton size="icon-sm" side="top" {...props}>
      <Icon className="size-[0.9375rem]" />
    </IconButton>
  );
}

import { BookOpen, Plug } from "lucide-react";
import type { MissionCommand } from "./commands";

export type CommandsStatus = "loading" | "loaded" | "failed";

const STATUS_TEXT = {
  loading: "Loading…",
  loaded: "No matching commands.",
  failed: "Couldn't load mission commands.",
};

const reveal = (option: HTMLElement | null) => void option?.scrollIntoView({ block: "nearest" });

type Props = {
  /** The options' ids are this id, a hyphen and their index. */
  id: string;
  status: CommandsStatus;
  commands: MissionCommand[];
  highlighted: number;
  onChoose: (command: MissionCommand) => void;
};

/** Stands above the nearest positioned ancestor, across its whole width. */
export function CommandMenu({ id, status, commands, highlighted, onChoose }: Props) {
  return (
    <div
      className="absolute inset-x-0 bottom-full z-10 mb-2 overflow-hidden rounded-xl border border-white/10 bg-popover text-sm shadow-floating"
      onMouseDown={(event) => event.preventDefault()}
    >
      <ul
        id={id}
        role="listbox"
        aria-label="Mission commands"
        className="max-h-60 scroll-py-1 overflow-y-auto p-1 empty:p-0"
      >
        {commands.map((command, index) => {
          const Icon = command.kind === "Skill" ? BookOpen : Plug;
          return (
            <li
              key={command.id}
              id={`${id}-${index}`}
              ref={index === highlighted ? reveal : undefined}
              role="option"
              aria-selected={index === highlighted}
              className="flex cursor-pointer items-center gap-3 rounded-lg px-2.5 py-1.5 hover:bg-white/5 aria-selected:bg-white/8"
              onClick={() => onChoose(command)}
            >
              <Icon className="size-4 shrink-0 text-muted-foreground" />
              <span className="min-w-0 flex-1">
                <span className="block truncate">{command.name}</span>
                <span className="block truncate text-xs text-muted-foreground">{command.description}</span>
              </span>
              <span className="text-xs text-muted-foreground">{command.kind}</span>
            </li>
          );
        })}
      </ul>
      {commands.length === 0 && (
        <p role="status" className="px-3.5 py-2.5 text-muted-foreground">
          {STATUS_TEXT[status]}
        </p>
      )}
    </div>
  );
}

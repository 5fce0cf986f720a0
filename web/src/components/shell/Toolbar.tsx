import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuTrigger,
  IconButton,
} from "@tavix/ui-web";
import { Activity, LayoutGrid, ListChecks, Search, UserPlus } from "lucide-react";
import type { Ref } from "react";
import { Link } from "react-router";
import { WORKSPACE_TOOLS } from "./navigation";

const ROUND = "size-9 rounded-full text-foreground/80";

type Props = { searchRef: Ref<HTMLButtonElement>; onSearch: () => void; onCreateAgent: () => void };

export function Toolbar({ searchRef, onSearch, onCreateAgent }: Props) {
  return (
    <nav
      aria-label="Workspace"
      className="absolute top-3 right-3 z-20 flex items-center gap-0.5 rounded-full border border-white/10 bg-popover/95 p-1 shadow-floating"
    >
      <IconButton
        ref={searchRef}
        label="Search"
        aria-keyshortcuts="Meta+K Control+K"
        className={ROUND}
        onClick={onSearch}
      >
        <Search />
      </IconButton>
      <IconButton label="Execution center" className={ROUND} render={<Link to="/execution" />}>
        <Activity />
      </IconButton>
      <IconButton label="Missions" className={ROUND} render={<Link to="/missions" />}>
        <ListChecks />
      </IconButton>
      <IconButton label="Create agent" className={ROUND} onClick={onCreateAgent}>
        <UserPlus />
      </IconButton>
      <span aria-hidden className="mx-0.5 h-4 w-px bg-white/12" />
      <DropdownMenu>
        <DropdownMenuTrigger render={<IconButton label="Workspace tools" className={ROUND} />}>
          <LayoutGrid />
        </DropdownMenuTrigger>
        <DropdownMenuContent align="end" sideOffset={12} className="w-52">
          {WORKSPACE_TOOLS.map(({ label, path, icon: Icon }) => (
            <DropdownMenuItem key={path} render={<Link to={path} />}>
              <Icon />
              {label}
            </DropdownMenuItem>
          ))}
        </DropdownMenuContent>
      </DropdownMenu>
    </nav>
  );
}

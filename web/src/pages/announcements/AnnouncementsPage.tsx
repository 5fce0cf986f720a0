import { announcementPath, newAnnouncementPath, teamQuery } from "@/lib/paths";
import { ExecutionCenter } from "@/pages/execution/ExecutionCenter";
import { buttonVariants, cn } from "@tavix/ui-web";
import { ArrowLeft, Plus } from "lucide-react";
import { useLayoutEffect, useRef } from "react";
import { Link, useLocation, useParams } from "react-router";
import { AnnouncementDetail } from "./AnnouncementDetail";
import { AnnouncementForm } from "./AnnouncementForm";

/** The team under which the execution center lists agents that belong to none. */
const NO_TEAM = "independent";

/** The frame of the announcement form, the roundtable room and, with `plan`, the plan page and the execution center. */
export function AnnouncementsPage({ plan = false }: { plan?: boolean }) {
  const { id } = useParams();
  const { pathname, search } = useLocation();
  const frame = useRef<HTMLElement>(null);
  const query = new URLSearchParams(search);
  const teams = query.getAll("team");
  const from = query.get("from");
  const link = buttonVariants({ variant: "ghost" });
  const column = cn("mx-auto w-full px-4 sm:px-6", plan ? "max-w-[96rem]" : "max-w-7xl");

  // The frame outlives a move between its addresses, and each should begin at its top.
  useLayoutEffect(() => {
    if (frame.current) frame.current.scrollTop = 0;
  }, [pathname]);

  return (
    <main ref={frame} aria-label="Announcement workspace" className="h-full scroll-pt-16 overflow-y-auto">
      <header className="sticky top-0 z-30 border-b border-border bg-background">
        <nav className={cn(column, "flex flex-wrap items-center gap-1 py-2.5")}>
          <Link to={plan ? "/" : "/agents"} className={cn(link, "mr-auto -ml-2")}>
            <ArrowLeft /> {plan ? "Office" : "Agents"}
          </Link>
          {plan && id && (
            <Link to={announcementPath(id) + search} className={link}>
              Roundtable
            </Link>
          )}
          {(!plan || id) && (
            <Link to={`/execution${search}`} className={link}>
              Execution center
            </Link>
          )}
          {id && (
            <Link
              to={newAnnouncementPath + teamQuery(teams[0] === NO_TEAM ? null : teams[0])}
              className={buttonVariants({ variant: "outline" })}
            >
              <Plus /> New announcement
            </Link>
          )}
        </nav>
      </header>
      <div className={cn(column, "flex flex-col gap-5 py-6")}>
        {id ? (
          <AnnouncementDetail key={id} id={id} plan={plan} />
        ) : plan ? (
          <ExecutionCenter />
        ) : (
          <AnnouncementForm key={JSON.stringify([teams, from])} teams={teams} from={from} />
        )}
      </div>
    </main>
  );
}

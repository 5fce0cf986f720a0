import { Button } from "@tavix/ui-web";
import { ArrowLeft, Building2, Hash } from "lucide-react";
import { useEffect, useState } from "react";
import { Link } from "react-router";
import { CompanyChannel } from "@/components/channels/CompanyChannel";
import { ErrorLine } from "@/components/ErrorLine";
import { Shimmer } from "@/components/Shimmer";
import { teams, type TeamTemplate } from "@/lib/bridge/teams";
import { Departments } from "./Departments";
import { TeamActions } from "./TeamActions";
import { TeamPreview } from "./TeamPreview";

export function TeamsPage() {
  const [catalog, setCatalog] = useState<TeamTemplate[]>([]);
  const [chosenId, setChosenId] = useState<string>();
  const [alert, setAlert] = useState("");
  const [busy, setBusy] = useState(false);
  const [channelOpen, setChannelOpen] = useState(false);
  const team = catalog.find(({ id }) => id === chosenId) ?? catalog[0];

  function load() {
    setAlert("");
    teams.catalog().then(setCatalog, () => setAlert("Could not load team templates."));
  }
  useEffect(load, []);

  function replace(changed: TeamTemplate) {
    setCatalog((current) => current.map((entry) => (entry.id === changed.id ? changed : entry)));
    setAlert("");
  }

  async function install(id: string) {
    setAlert("");
    setBusy(true);
    await teams.install({ id }).then(replace, () => setAlert("Could not add the team. Try again."));
    setBusy(false);
  }

  function choose(id: string) {
    setChosenId(id);
    setAlert("");
  }

  return (
    <main aria-label="Team templates" className="h-full overflow-y-auto">
      <div className="mx-auto flex min-h-full max-w-7xl flex-col gap-5 px-8 pt-5 pb-8 text-sm">
        <div className="flex justify-between">
          <Button variant="ghost" className="-ml-3" render={<Link to="/agents" />}>
            <ArrowLeft /> Agents
          </Button>
          <Button variant="outline" render={<Link to="/" />}>
            <Building2 /> Office
          </Button>
        </div>
        <header className="flex items-center justify-between gap-4">
          <h1 className="text-2xl font-semibold tracking-tight">Team templates</h1>
          <Button variant="outline" aria-expanded={channelOpen} onClick={() => setChannelOpen(!channelOpen)}>
            <Hash /> General channel
          </Button>
        </header>
        {channelOpen && <CompanyChannel />}

        {alert && (
          <div className="flex items-center gap-3">
            <ErrorLine error={alert} />
            {!team && (
              <Button variant="ghost" onClick={load}>
                Retry
              </Button>
            )}
          </div>
        )}
        {!team && !alert && <Shimmer label="Loading teams…" className="self-start" />}
        {team && (
          <>
            <Departments catalog={catalog} chosenId={team.id} disabled={busy} onChoose={choose} />
            <div className="mt-1 flex flex-wrap items-center justify-between gap-x-6 gap-y-3">
              <div className="min-w-64 flex-1">
                <h2 className="text-lg font-semibold tracking-tight">{team.name}</h2>
                <p className="text-muted-foreground">{team.summary}</p>
              </div>
              <TeamActions
                team={team}
                busy={busy}
                onInstall={() => install(team.id)}
                onDelete={() => teams.remove({ id: team.id }).then(replace)}
              />
            </div>
            <TeamPreview key={team.id} team={team} />
          </>
        )}
      </div>
    </main>
  );
}

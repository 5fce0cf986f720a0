import { ErrorLine } from "@/components/ErrorLine";
import { type OfficialAgent, officialAgents, officialRuntime } from "@/lib/official-agents";
import { completeOnboarding } from "@/lib/onboarding";
import { buttonVariants } from "@tavix/ui-web";
import { ArrowLeft } from "lucide-react";
import { useEffect, useState, useSyncExternalStore } from "react";
import { Link, useParams } from "react-router";
import { AgentSession } from "./session";
import { SessionComposer } from "./SessionComposer";
import { SessionControls } from "./SessionControls";
import { PermissionCard, Transcript } from "./Transcript";

const isOfficialAgent = (key: string): key is OfficialAgent => Object.hasOwn(officialAgents, key);

export function OfficialAgentPage() {
  const { agent = "" } = useParams();
  return (
    <div className="mx-auto flex h-full max-w-3xl flex-col gap-4 overflow-y-auto px-6 pt-1 pb-6 text-sm">
      <Link to="/agents" className={buttonVariants({ variant: "text", className: "w-fit shrink-0" })}>
        <ArrowLeft /> {isOfficialAgent(agent) ? "Agents" : "Back to agents"}
      </Link>
      {isOfficialAgent(agent) && <SessionView key={agent} agent={agent} />}
    </div>
  );
}

function SessionView({ agent }: { agent: OfficialAgent }) {
  const { name } = officialAgents[agent];
  const [session] = useState(() => new AgentSession(agent, officialRuntime, completeOnboarding));
  const state = useSyncExternalStore(session.subscribe, session.snapshot);

  useEffect(() => {
    void session.prepare();
    return () => session.leave();
  }, [session]);

  return (
    <>
      <h1 className="text-xl font-semibold tracking-tight">{name}</h1>
      <div className="flex flex-wrap items-center gap-2">
        <SessionControls agent={agent} session={session} state={state} />
      </div>
      <ErrorLine error={state.error} />
      {state.entries.length > 0 && <Transcript agentName={name} entries={state.entries} />}
      {state.permissions.map((request) => (
        <PermissionCard
          key={request.id}
          request={request}
          onDecide={(option) => session.decide(request, option)}
        />
      ))}
      <SessionComposer agentName={name} session={session} state={state} />
    </>
  );
}

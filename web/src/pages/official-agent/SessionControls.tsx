import { PendingSignIn } from "@/components/chatgpt/PendingSignIn";
import { Shimmer } from "@/components/Shimmer";
import { openExternal } from "@/lib/desktop-runtime";
import { type OfficialAgent, officialAgents } from "@/lib/official-agents";
import { Button } from "@tavix/ui-web";
import { FolderOpen } from "lucide-react";
import type { AgentSession, SessionState } from "./session";

type Props = { agent: OfficialAgent; session: AgentSession; state: SessionState };

function InProgress({ label }: { label: string }) {
  return (
    <p role="status">
      <Shimmer label={label} />
    </p>
  );
}

/** The next step on the way from installing the agent to ending its session. */
export function SessionControls({ agent, session, state }: Props) {
  const { name, install } = officialAgents[agent];

  if (state.preparation === "loading") return <InProgress label={`Preparing ${name}…`} />;
  if (state.preparation === "failed") {
    return (
      <>
        <Button onClick={() => session.prepare()}>Retry setup</Button>
        <Button
          variant="outline"
          onClick={() => openExternal({ url: install }).catch((cause) => session.showError(cause))}
        >
          Installation guide
        </Button>
      </>
    );
  }

  switch (state.phase) {
    case "idle":
      return state.signedIn ? (
        <Button onClick={() => session.start(false)}>
          <FolderOpen /> Choose folder and start
        </Button>
      ) : (
        <Button onClick={() => session.start(true)}>
          {agent === "claude" ? "Sign in with Claude" : "Sign in with Google"}
        </Button>
      );
    case "connecting":
      return <PendingSignIn onCancel={() => session.finish()} />;
    case "starting":
      return <InProgress label={`Starting ${name}…`} />;
    case "ready":
    case "working":
      return (
        <Button variant="outline" onClick={() => session.finish()}>
          End session
        </Button>
      );
  }
}

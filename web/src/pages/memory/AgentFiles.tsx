import { Button } from "@tavix/ui-web";
import { useEffect, useState } from "react";
import { ListButton } from "@/components/ListButton";
import { Note, Section } from "@/components/PanelPage";
import { chat, type BotDashboardView } from "@/lib/bridge/chat";
import { ignoreFailure } from "@/lib/errors";

/** `agents` is null until they have loaded. */
export function AgentFiles({ agents }: { agents: BotDashboardView[] | null }) {
  const [chosenId, setChosenId] = useState<string>();
  const selected = agents?.find(({ botId }) => botId === chosenId) ?? agents?.[0];

  return (
    <Section title="Agent files">
      {selected ? (
        <>
          <div className="flex flex-wrap gap-1.5">
            {agents?.map((agent) => (
              <Button
                key={agent.botId}
                variant={agent === selected ? "default" : "outline"}
                size="sm"
                className="max-w-48"
                aria-pressed={agent === selected}
                onClick={() => setChosenId(agent.botId)}
              >
                <span className="truncate">{agent.name}</span>
              </Button>
            ))}
          </div>
          <Workspace key={selected.botId} botId={selected.botId} />
        </>
      ) : (
        agents && <Note>No files yet.</Note>
      )}
    </Section>
  );
}

function Workspace({ botId }: { botId: string }) {
  const [paths, setPaths] = useState<string[] | null>(null);
  const [openPath, setOpenPath] = useState<string>();
  useEffect(() => void chat.workspaceFiles({ botId }).then(setPaths, ignoreFailure), [botId]);

  return (
    <div className="grid gap-3 @md:grid-cols-[minmax(0,2fr)_minmax(0,3fr)]">
      <div className="max-h-96 overflow-y-auto">
        {paths?.length === 0 && <Note className="py-2.5">No files yet.</Note>}
        {paths?.map((path) => (
          <ListButton
            key={path}
            title={path}
            aria-pressed={path === openPath}
            className="rounded-md px-2 py-1.5 font-mono text-xs text-muted-foreground aria-pressed:bg-white/10 aria-pressed:text-foreground"
            onClick={() => setOpenPath(path)}
          >
            <span className="truncate">{path}</span>
          </ListButton>
        ))}
      </div>
      <div className="max-h-96 min-h-28 overflow-y-auto rounded-lg border bg-background p-3">
        {openPath === undefined ? (
          <Note>Select a file to read it.</Note>
        ) : (
          <FileText key={openPath} botId={botId} path={openPath} />
        )}
      </div>
    </div>
  );
}

function FileText({ botId, path }: { botId: string; path: string }) {
  const [text, setText] = useState("");
  useEffect(() => void chat.workspaceRead({ botId, path }).then(setText, ignoreFailure), [botId, path]);
  return <pre className="font-mono text-xs leading-relaxed wrap-anywhere whitespace-pre-wrap">{text}</pre>;
}

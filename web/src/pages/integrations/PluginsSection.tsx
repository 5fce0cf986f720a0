import { Caption, Note, RowList, Section } from "@/components/PanelPage";
import { chat } from "@/lib/bridge/chat";
import type { Run } from "@/lib/use-action";
import { useLive } from "@/lib/use-live";
import { EntryForm } from "./EntryForm";
import { RowButton } from "./RowButton";

/** `onChanged` tells the page that skills and servers have come or gone with a plugin. */
export function PluginsSection({ run, onChanged }: { run: Run; onChanged: () => void }) {
  const plugins = useLive(chat.pluginsList);

  function reload() {
    plugins.refresh();
    onChanged();
  }

  return (
    <Section title="Plugins">
      <RowList>
        {plugins.data?.map(({ id, name, path }) => (
          <li key={id} className="flex items-center gap-2">
            <Caption title={name} detail={<span className="font-mono">{path}</span>} />
            <RowButton
              aria-label={`Remove ${name}`}
              onClick={() => run(() => chat.pluginRemove({ id }).then(reload))}
            >
              Remove
            </RowButton>
          </li>
        ))}
      </RowList>
      {plugins.data?.length === 0 && (
        <Note>
          A plugin is a local folder with a plugin.json manifest that bundles skills and MCP servers.
        </Note>
      )}
      <EntryForm
        label="Plugin folder path"
        placeholder="/path/to/plugin"
        action="Install"
        actionLabel="Install plugin"
        run={run}
        submit={(path) => chat.pluginInstall({ path }).then(reload)}
      />
    </Section>
  );
}

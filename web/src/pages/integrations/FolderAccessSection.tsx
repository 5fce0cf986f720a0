import { Badge } from "@tavix/ui-web";
import { Caption, RowList, Section } from "@/components/PanelPage";
import { chat, type Bot } from "@/lib/bridge/chat";
import { accessLabel, withoutPath } from "@/lib/grants";
import type { Run } from "@/lib/use-action";
import { useLive } from "@/lib/use-live";
import { RowButton } from "./RowButton";

export function FolderAccessSection({ run }: { run: Run }) {
  const bots = useLive(chat.listBots);
  const rows = bots.data?.flatMap((bot) => bot.sandbox.grants.map((grant) => ({ bot, grant })));
  if (!rows?.length) return null;

  const revoke = ({ id, sandbox }: Bot, path: string) =>
    run(() => chat.setBotGrants({ botId: id, grants: withoutPath(sandbox.grants, path) }).then(bots.refresh));

  return (
    <Section title="Folder access">
      <RowList>
        {rows.map(({ bot, grant }, index) => (
          <li key={index} className="flex items-center gap-2">
            <Caption
              title={bot.name}
              detail={
                <span title={grant.path} className="font-mono">
                  {grant.path}
                </span>
              }
            />
            <Badge variant="outline">{accessLabel(grant)}</Badge>
            <RowButton
              aria-label={`Revoke ${grant.path} for ${bot.name}`}
              onClick={() => revoke(bot, grant.path)}
            >
              Revoke
            </RowButton>
          </li>
        ))}
      </RowList>
    </Section>
  );
}

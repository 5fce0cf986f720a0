import { chat, type Bot, type GrantView } from "@/lib/bridge/chat";

export type SetupField = "name" | "role" | "duties" | "boundaries";
export type SetupTexts = Record<SetupField, string>;

export type SetupDraft = {
  texts: SetupTexts;
  grants: GrantView[];
  /** The text of the recipients field; absent until it has been edited. */
  recipients?: string;
};

export function draftOf(bot: Bot | undefined): SetupDraft {
  return {
    texts: { name: bot?.name ?? "", role: "", duties: "", boundaries: "", ...bot?.setup },
    grants: bot?.sandbox.grants ?? [],
  };
}

export function isReady({ texts }: SetupDraft, bot: Bot | undefined): boolean {
  return texts.role.trim() !== "" && (bot !== undefined || texts.name.trim() !== "");
}

function sameGrants(a: GrantView[], b: GrantView[]): boolean {
  return (
    a.length === b.length && a.every(({ path, access }, i) => path === b[i]?.path && access === b[i].access)
  );
}

/** Creates the bot, or stores what changed of it. Answers with its id. */
export async function saveDraft(
  { texts, grants, recipients }: SetupDraft,
  bot: Bot | undefined,
): Promise<string> {
  const setup = { role: texts.role.trim(), duties: texts.duties.trim(), boundaries: texts.boundaries.trim() };
  if (!bot) return (await chat.createBot({ name: texts.name.trim(), model: "", ...setup })).id;

  await chat.setBotSetup({ botId: bot.id, ...setup });
  if (!sameGrants(grants, bot.sandbox.grants)) await chat.setBotGrants({ botId: bot.id, grants });
  if (recipients !== undefined) {
    await chat.setMailRecipients({ botId: bot.id, addresses: recipients.split(/\s+/).filter(Boolean) });
  }
  return bot.id;
}

import { chat, type McpServerView, type Plugin, type Skill } from "@/lib/bridge/chat";

/** An entry of the "/" menu. `reference` is the text that it puts into the message. */
export type MissionCommand = {
  id: string;
  name: string;
  kind: "Skill" | "Plugin" | "Integration";
  description: string;
  reference: string;
};

const COMPOSIO = "composio";
const quoted = (text: string) => JSON.stringify(text);

function skillCommand({ id, name, description }: Skill): MissionCommand {
  return { id: `skill:${id}`, name, kind: "Skill", description, reference: `[Use skill ${quoted(name)}]` };
}

function pluginCommands({ id, name }: Plugin, skills: Skill[], servers: McpServerView[]): MissionCommand[] {
  const skillNames = skills.filter(({ pluginId }) => pluginId === id).map((skill) => skill.name);
  const serverIds = servers.filter(({ pluginId }) => pluginId === id).map((server) => server.id);
  const listed = (title: string, names: string[]) =>
    names.length > 0 ? [`${title}: ${names.map(quoted).join(", ")}`] : [];
  const resources = [...listed("skills", skillNames), ...listed("MCP servers", serverIds)].join("; ");
  if (!resources) return [];
  const description = [...skillNames, ...serverIds].join(", ");
  return [
    {
      id: `plugin:${id}`,
      name,
      kind: "Plugin",
      description,
      reference: `[Use plugin ${quoted(name)} (${resources})]`,
    },
  ];
}

function serverCommand({ id }: McpServerView): MissionCommand {
  const reference = `[Use connected MCP server ${quoted(id)}]`;
  return { id: `mcp:${id}`, name: id, kind: "Integration", description: "", reference };
}

function appCommand(app: string): MissionCommand {
  const reference = `[Use the ${quoted(app)} app through MCP server ${quoted(COMPOSIO)}]`;
  return { id: `composio:${app}`, name: app, kind: "Integration", description: "Composio", reference };
}

export async function loadMissionCommands(): Promise<MissionCommand[]> {
  const [skills, plugins, saved] = await Promise.all([chat.skillsList(), chat.pluginsList(), chat.mcpList()]);
  const servers = saved.filter(({ connected }) => connected);
  const apps = servers.some(({ id }) => id === COMPOSIO) ? await chat.composioApps().catch(() => []) : [];
  return [
    ...skills.map(skillCommand),
    ...plugins.flatMap((plugin) => pluginCommands(plugin, skills, servers)),
    ...servers
      .filter(({ id, pluginId }) => !pluginId && !(id === COMPOSIO && apps.length > 0))
      .map(serverCommand),
    ...apps.map(appCommand),
  ];
}

/** What has been typed after the "/" that the caret follows, if that slash begins a word. */
export function commandQuery(text: string, caret: number): string | undefined {
  return /(?:^|\s)\/([^\s/]*)$/.exec(text.slice(0, caret))?.[1];
}

export function matchCommands(commands: MissionCommand[], query: string): MissionCommand[] {
  const terms = query.toLowerCase().split(/[-_]+/);
  return commands.filter(({ name, description, kind }) => {
    const text = `${name} ${description} ${kind}`.toLowerCase();
    return terms.every((term) => text.includes(term));
  });
}

/** Replaces the slash and its whole word by the reference. */
export function insertReference(
  text: string,
  caret: number,
  reference: string,
): { text: string; caret: number } {
  const start = text.lastIndexOf("/", caret - 1);
  const rest = text.slice(caret).replace(/^[^\s/]*/, "");
  const gap = /^\s/.test(rest) ? "" : " ";
  return { text: text.slice(0, start) + reference + gap + rest, caret: start + reference.length + 1 };
}

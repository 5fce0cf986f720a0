import { commands, type Message, type MissionAttachment } from "./bindings";
import { direct, invoke, listen, unwrap, type Result } from "./transport";

export type {
  ActivityItem,
  BotDashboardView,
  Bot,
  BotSandbox,
  BotSetup,
  CareerEntry,
  ChatGptStatus,
  ChatGptSignIn,
  ChatGptSignInStatus,
  ChatGptSignOut,
  Message,
  SettingsView,
  Thread,
  ChatStats,
  E2bRef,
  GrantView,
  LiveView,
  MailStatus,
  McpServerView,
  McpToolView,
  MemoryItemView,
  MissionAttachment,
  ProviderView,
  Plugin,
  ProfessionalProfile,
  Routine,
  Screenshot,
  SearchHit,
  SentMessage,
  Skill,
  UsageTotals,
  VmRuntimeStatus,
  VoiceStatus,
} from "./bindings";

export type ChatDeltaPayload = { threadId: string; text: string };
export type ChatDonePayload = { threadId: string; messageId: string };
export type ChatFailedPayload = { threadId: string; message: string };
export type McpChangePayload = { serverId: string; connected: boolean };
export type DesktopPayload = { threadId: string; url: string };
export type VoiceProgressPayload = { fraction: number };

/** A command that throws the back end's sentence as an `Error` instead of answering with a result. */
function call<Args extends unknown[], T>(command: (...args: Args) => Promise<Result<T>>) {
  return async (...args: Args) => unwrap(await command(...args));
}

function event<Payload>(name: string) {
  return (handler: (payload: Payload) => void) => listen(name, handler);
}

async function pickFolder(): Promise<string | null> {
  const chosen = await invoke<unknown>("plugin:dialog|open", { options: { directory: true } });
  return typeof chosen === "string" ? chosen : null;
}

export const chat = {
  getSettings: call(commands.chatSettingsGet),
  setSettings: call(commands.chatSettingsSet),
  listProviders: call(commands.chatProvidersList),
  signInChatGpt: (id: string | null = null, planConsent = false) =>
    call(commands.chatChatgptSignIn)(id, planConsent),
  chatGptSignInStatus: call(commands.chatChatgptSignInStatus),
  cancelChatGptSignIn: call(commands.chatChatgptSignInCancel),
  signOutChatGpt: call(commands.chatChatgptSignOut),
  setChatGptBackground: call(commands.chatChatgptBackgroundSet),
  openChatGptUsage: call(commands.chatChatgptUsageOpen),
  saveProvider: call(commands.chatProviderSave),
  connectProvider: call(commands.chatProviderConnect),
  removeProvider: call(commands.chatProviderRemove),
  setDefaultProvider: call(commands.chatProviderSetDefault),
  refreshProviderModels: call(commands.chatProviderModelsRefresh),
  setE2bKey: call(commands.chatE2bKeySet),

  listBots: call(commands.chatBotsList),
  createBot: (name: string, role: string, duties: string, boundaries: string, model: string) =>
    call(commands.chatBotCreate)(name, model, role, duties, boundaries),
  createBotProfile: call(commands.chatBotCreateProfile),
  setBotSetup: call(commands.chatBotSetSetup),
  setBotInstructions: call(commands.chatBotSetInstructions),
  setBotGrants: call(commands.chatBotGrantsSet),
  setBotProvider: (botId: string, provider: "host" | "e2b") =>
    call(commands.chatBotProviderSet)(botId, provider),
  releaseBotE2b: call(commands.chatBotE2bRelease),
  botE2bLiveView: call(commands.chatBotE2bLiveView),
  removeBot: call(commands.chatBotRemove),

  corporateMailConfigured: call(commands.corporateMailConfigured),
  enrollCorporateMail: call(commands.corporateMailEnroll),
  mailStatus: call(commands.corporateMailStatus),
  setMailRecipients: call(commands.corporateMailSetRecipients),
  provisionMail: call(commands.corporateMailProvision),

  listThreads: call(commands.chatThreadsList),
  createThread: call(commands.chatThreadCreate),
  listMessages: call(commands.chatMessagesList),
  messageAttachments: call(commands.chatMessageAttachments),
  send: (threadId: string, content: string, model?: string, attachments?: MissionAttachment[]) =>
    call(commands.chatSend)(threadId, content, model?.trim() || null, attachments ?? null),
  cancelThread: call(commands.chatThreadCancel),
  runningThreads: call(commands.chatRunningThreads),
  decide: call(commands.chatDecide),
  search: (query: string, limit?: number) => call(commands.chatSearch)(query, limit ?? null),
  export: call(commands.chatExport),

  setThreadEnvironment: call(commands.chatThreadEnvironmentSet),
  threadLiveView: call(commands.chatThreadLiveView),
  vmStatus: call(commands.chatVmStatus),
  vmRuntimeEnsure: call(commands.chatVmRuntimeEnsure),
  screenshot: call(commands.chatScreenshot),
  workspaceFiles: call(commands.chatWorkspaceFiles),
  workspaceRead: call(commands.chatWorkspaceRead),

  voiceStatus: call(commands.chatVoiceStatus),
  voiceEnsure: call(commands.chatVoiceEnsure),
  voiceStart: call(commands.chatVoiceStart),
  voiceStop: (language?: string) => call(commands.chatVoiceStop)(language?.trim() || null),
  voiceCancel: call(commands.chatVoiceCancel),

  listRoutines: call(commands.chatRoutinesList),
  createRoutine: call(commands.chatRoutineCreate),
  removeRoutine: call(commands.chatRoutineRemove),
  setRoutineEnabled: call(commands.chatRoutineSetEnabled),

  usage: call(commands.chatUsage),
  dashboard: call(commands.chatDashboard),
  activityFeed: (limit?: number) => call(commands.chatActivityFeed)(limit ?? null),
  stats: call(commands.chatStats),

  mcpList: call(commands.chatMcpList),
  mcpImportJson: call(commands.chatMcpImportJson),
  mcpReconnect: call(commands.chatMcpReconnect),
  mcpDisconnect: call(commands.chatMcpDisconnect),
  mcpTools: call(commands.chatMcpTools),
  mcpRemove: call(commands.chatMcpRemove),
  composioConnect: call(commands.chatComposioConnect),
  composioApps: call(commands.chatComposioApps),
  composioDisconnect: call(commands.chatComposioDisconnect),
  skillsList: call(commands.chatSkillsList),
  skillSave: call(commands.chatSkillSave),
  skillRemove: call(commands.chatSkillRemove),
  skillInstallFromUrl: call(commands.chatSkillInstallFromUrl),
  pluginsList: call(commands.chatPluginsList),
  pluginInstall: call(commands.chatPluginInstall),
  pluginRemove: call(commands.chatPluginRemove),

  memoryList: call(commands.chatMemoryList),
  memoryRemove: call(commands.chatMemoryRemove),
  memoryClear: call(commands.chatMemoryClear),

  skervStatus: direct(commands.skervStatus),
  skervConnect: direct(commands.skervConnect),
  skervOpen: direct(commands.skervOpen),
  pickFolder,

  onChatDelta: event<ChatDeltaPayload>("chat://delta"),
  onChatDone: event<ChatDonePayload>("chat://done"),
  onChatFailed: event<ChatFailedPayload>("chat://error"),
  onChatActivity: event<Message>("chat://activity"),
  onMcpChange: event<McpChangePayload>("chat://mcp"),
  onDesktop: event<DesktopPayload>("chat://desktop"),
  onVoiceProgress: event<VoiceProgressPayload>("voice://progress"),
};

export type SkervStatus = Awaited<ReturnType<typeof chat.skervStatus>>;

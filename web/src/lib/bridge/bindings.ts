// Generated from the back end's command table by scripts/bindings. Do not edit.
import { invoke, typedError } from "./transport";

export type ActivityItem = {
  id: string;
  botId: string;
  botName: string;
  threadId: string;
  threadTitle: string;
  kind: "chat" | "tool" | "approval";
  content: string;
  createdAt: string;
};

export type Agent = {
  id: string;
  name: string;
  status: "Idle" | "Running" | "WaitingApproval" | "Paused" | "Failed";
};

export type AgentExecutionRequest = {
  model: string;
  prompt: string;
  systemPrompt: string | null;
  temperature: number | null;
  maxTokens: number | null;
};

export type AgentTaskResult = {
  taskId: string;
  content?: string | null;
  toolCalls?: number | null;
  completed?: boolean | null;
};

export type AnnouncementSummary = {
  id: string;
  excerpt: string;
  plan: boolean;
  active: boolean;
  createdAt: string;
};

export type AnnouncementView = {
  id: string;
  prompt: string;
  createdAt: string;
  recipients: Array<RecipientView>;
  coordination: CoordinationView | null;
  sourcePlanId: string | null;
};

export type Bot = {
  id: string;
  name: string;
  systemPrompt: string;
  model: string;
  setup: BotSetup;
  sandbox: BotSandbox;
  professionalProfile: ProfessionalProfile | null;
  createdAt: string;
};

export type BotDashboardView = {
  botId: string;
  name: string;
  model: string;
  threadCount: number;
  runs: number;
  lastActivityAt: string | null;
  currentActivity: string | null;
  working: boolean;
};

export type BotSandbox = {
  grants: Array<GrantView>;
  provider: "" | "host" | "e2b" | "vm";
  e2b: E2bRef;
  vm: string;
};

export type BotSetup = {
  role: string;
  duties: string;
  boundaries: string;
};

export type BrowserState = {
  connected: boolean;
  hostPath: string | null;
  extensionDir: string | null;
};

export type CareerEntry = {
  title: string;
  fromYear: number;
  toYear: number;
  responsibility: string;
  project: string;
};

export type ChannelPost = {
  sequence: number;
  senderId: string | null;
  recipientId: string | null;
  taskId: string | null;
  kind: string;
  body: string;
  createdAt: string;
};

export type ChatGptSignIn = {
  attemptId: string;
  providerId: string;
};

export type ChatGptSignInStatus = {
  status: "pending" | "ready" | "error" | "cancelled";
  error: string | null;
};

export type ChatGptSignOut = {
  revocationConfirmed: boolean;
};

export type ChatGptStatus = {
  signedIn: boolean;
  planAuthorized: boolean;
  email: string | null;
  backgroundAllowed: boolean;
};

export type ChatStats = {
  turnsTotal: number;
  turnsLast30d: number;
  assistantTurns: number;
  failedTurns: number;
  inputTokens: number;
  outputTokens: number;
};

export type CompanyMessage = {
  sequence: number;
  sender: string;
  body: string;
  createdAt: string;
};

export type Contribution = {
  state: "waiting" | "ready" | "failed";
  text?: string | null;
  error?: string | null;
};

export type CoordinationView = {
  review: ReviewSummary | null;
  state: "coordinating" | "draft" | "running" | "finished" | "failed" | "interrupted";
  error: string | null;
  phase: "discovery" | "brainstorm" | "discussion" | "validation" | "decision" | null;
  activeAgentId: string | null;
  report: string | null;
  goals: Array<Goal>;
  approvedOn: string | null;
  scheduledAccessNeeded: boolean;
  rounds: Array<RoundMessage>;
  tasks: Array<PlanTaskView>;
};

export type E2bRef = {
  sandboxId: string;
  domain: string;
};

export type EnvUse = {
  name: string;
  place: "argument" | "environment" | "address" | "header";
};

export type ExecutionRecord = {
  task_id: string;
  content: string;
  tool_calls: number;
  completed: boolean;
};

export type Goal = {
  id: string;
  objective: string;
  keyResult: string;
  kpi: string;
  target: string;
  deadline: string;
  source: string;
  cadence: string;
  ownerId: string;
};

export type GoalMonitor = {
  goalId: string;
  state: string;
  checkedAt: string;
  retryAfter: number;
};

export type GrantView = {
  path: string;
  access: string;
};

export type InstalledTeam = {
  id: string;
  name: string;
  members: Array<string>;
};

export type LiveView = {
  kind: "" | "host" | "e2b" | "vm";
  url: string;
};

export type MailStatus = {
  state: "unavailable" | "provisioning" | "active" | "failed";
  address: string | null;
  recipients: Array<string>;
};

export type McpServerView = {
  id: string;
  command: string;
  args: Array<string>;
  envKeys: Array<string>;
  connected: boolean;
  tools: Array<string>;
  pluginId: string | null;
  lastError: string | null;
  transport: string;
  envUses: Array<EnvUse>;
};

export type McpToolView = {
  name: string;
  description: string | null;
  inputSchema: string;
};

export type MeasurementView = {
  goalId: string;
  value: string;
  evidence: string;
  recordedAt: string;
  agentId: string | null;
  collectionDay: string | null;
  targetMet: boolean | null;
};

export type MemoryItemView = {
  id: string;
  botId: string;
  content: string;
  createdAt: string;
};

export type Message = {
  id: string;
  threadId: string;
  role: "user" | "assistant";
  content: string;
  failed: boolean;
  kind: "chat" | "tool" | "approval";
  payload: string;
  createdAt: string;
};

export type MissionAttachment = {
  name: string;
  mimeType: string;
  contentBase64: string;
};

export type MobileDevice = {
  id: string;
  name: string;
  createdAt: string;
};

export type MobileInvitation = {
  url: string;
  expiresInSeconds: number;
};

export type MobileStatus = {
  enabled: boolean;
  connected: boolean;
  configured: boolean;
  verificationCode: string | null;
  devices: Array<MobileDevice>;
};

export type NextTask = {
  planId: string;
  title: string;
};

export type OfficialAgentInput = { kind: "prompt"; text: string } | { kind: "cancel" } | { kind: "decide"; id: string; option: string };

export type PermissionStatus = {
  supported: boolean;
  screenRecording: boolean;
  accessibility: boolean;
  microphone: boolean;
  microphoneAvailable: boolean;
  notifications: boolean;
};

export type PersistedAgentState = {
  snapshot: RuntimeSnapshot | null;
  history: Array<ExecutionRecord>;
};

export type PlanTaskView = {
  id: string;
  title: string;
  instructions: string;
  ownerId: string;
  textOnly: boolean;
  dependsOn: Array<string>;
  day: number;
  goalId: string;
  state: "backlog" | "queued" | "running" | "ready" | "failed" | "blocked" | "unconfirmed";
  output: string | null;
  error: string | null;
  threadId: string | null;
  awaitingApproval: boolean;
  businessDecision: Proposal | null;
};

export type Plugin = {
  id: string;
  name: string;
  path: string;
  createdAt: string;
};

export type Post = {
  kind: string;
  body: string;
  recipientId: string | null;
  taskId: string | null;
};

export type ProfessionalProfile = {
  fullName: string;
  age: number;
  title: string;
  seniority: string;
  experienceYears: number;
  skills: Array<string>;
  summary: string;
  career: Array<CareerEntry>;
};

export type Proposal = {
  id: string;
  director: string;
  category: "budget" | "pricing" | "strategy" | "commitment";
  question: string;
  recommendation: string;
  impact: string;
};

export type ProviderView = {
  id: string;
  name: string;
  baseUrl: string;
  hasApiKey: boolean;
  models: Array<string>;
  isDefault: boolean;
  authKind: "api_key" | "chatgpt";
  modelNames: Record<string, string>;
  chatgpt: ChatGptStatus | null;
};

export type Recipient = {
  id: string;
  name: string;
};

export type RecipientView = {
  recipient: Recipient;
  delivery: "queued" | "sending" | "delivered" | "notSent" | "unconfirmed";
  contribution: Contribution;
};

export type ReviewSummary = {
  planId: string;
  reason: string;
  report: string | null;
};

export type ReviewSummaryRow = {
  planId: string;
  teamId: string;
  day: string;
  agent: string;
  reason: string;
  meetingId: string | null;
};

export type RosterMember = {
  id: string;
  name: string;
  teamId: string;
  teamName: string;
};

export type RosterView = {
  agents: Array<Recipient>;
  rolesByAgent: Record<string, string>;
  teams: Array<InstalledTeam>;
  limit: number;
};

export type RoundMessage = {
  phase: "discovery" | "brainstorm" | "discussion" | "validation" | "decision";
  botId: string;
  content: string | null;
  error: string | null;
};

export type Routine = {
  id: string;
  botId: string;
  name: string;
  prompt: string;
  model: string;
  intervalSeconds: number;
  enabled: boolean;
  lastRunAt: string | null;
  nextRunAt: string;
  createdAt: string;
};

export type RuntimeHealth = {
  mode: "local" | "remote";
  version: string;
  origin: string | null;
  rpcReady: boolean;
};

export type RuntimeSnapshot = {
  agents: Array<Agent>;
  tasks: Array<Task>;
};

export type Screenshot = {
  mime: string;
  base64: string;
};

export type SearchHit = {
  threadId: string;
  botId: string;
  threadTitle: string;
  messageId: string;
  kind: "chat" | "tool" | "approval";
  snippet: string;
  createdAt: string;
};

export type SentMessage = {
  messageId: string;
};

export type SettingsView = {
  defaultModel: string;
  autoMemory: boolean;
  hasComposioKey: boolean;
  hasE2bKey: boolean;
};

export type Skill = {
  id: string;
  name: string;
  description: string;
  content: string;
  source: "user" | "default" | "plugin";
  pluginId: string | null;
  updatedAt: string;
};

export type SuggestionRequest = {
  field: "name" | "role" | "duties" | "boundaries" | "message" | "brief" | "team";
  draft: string;
  context: unknown;
  botId: string | null;
  threadId: string | null;
  model: string | null;
};

export type Task = {
  id: string;
  agent_id: string;
  instruction: string;
  status: "Queued" | "Running" | "WaitingApproval" | "Completed" | "Failed" | "Cancelled";
  created_at: string;
  updated_at: string;
};

export type TeamMember = {
  key: string;
  name: string;
  setup: BotSetup;
  botId: string | null;
};

export type TeamTemplate = {
  id: string;
  name: string;
  summary: string;
  members: Array<TeamMember>;
};

export type TeamWorkspaceView = {
  reviews: Array<ReviewSummaryRow>;
  teams: Array<InstalledTeam>;
  meetings: Array<WorkspaceMeeting>;
  workload: Array<WorkloadEntry>;
};

export type Thread = {
  id: string;
  botId: string;
  title: string;
  environment: "" | "host" | "e2b" | "vm";
  vmRef: string;
  createdAt: string;
  updatedAt: string;
};

export type ToolCall = {
  id: string;
  name: string;
  arguments: unknown;
  provider_metadata?: unknown | null;
};

export type ToolResult = {
  success: boolean;
  output: unknown;
};

export type UpdateState = {
  phase: "idle" | "checking" | "up-to-date" | "available" | "downloading" | "installing" | "error";
  currentVersion: string;
  availableVersion?: string | null;
  percent?: number | null;
  message?: string | null;
  checkedAt?: string | null;
};

export type UsageTotals = {
  turns: number;
  inputTokens: number;
  outputTokens: number;
};

export type VmRuntimeStatus = {
  supported: boolean;
  runtimeInstalled: boolean;
};

export type VoiceStatus = {
  supported: boolean;
  modelInstalled: boolean;
  skervPreviewSupported: boolean;
};

export type WorkloadEntry = {
  id: string;
  name: string;
  state: "idle" | "waiting" | "ready" | "working";
  next: NextTask | null;
};

export type WorkspaceMeeting = {
  id: string;
  excerpt: string;
  plan: boolean;
  active: boolean;
  createdAt: string;
  members: Array<RosterMember>;
  state: string;
  phase: "discovery" | "brainstorm" | "discussion" | "validation" | "decision" | null;
  pending: number;
  coordination: CoordinationView | null;
  measurements: Array<MeasurementView>;
  monitors: Array<GoalMonitor>;
};

export const commands = {
  agentApprove: (taskId: string, approved: boolean) =>
    typedError<boolean>(invoke("agent_approve", { taskId, approved })),
  agentExecute: (request: AgentExecutionRequest) =>
    typedError<AgentTaskResult>(invoke("agent_execute", { request })),
  agentPendingApprovals: () =>
    typedError<Array<string>>(invoke("agent_pending_approvals")),
  agentStart: (request: AgentExecutionRequest) =>
    typedError<AgentTaskResult>(invoke("agent_start", { request })),
  agentState: () =>
    typedError<PersistedAgentState>(invoke("agent_state")),
  announcementApprove: (id: string) =>
    typedError<null>(invoke("announcement_approve", { id })),
  announcementChannelList: (id: string) =>
    typedError<Array<ChannelPost>>(invoke("announcement_channel_list", { id })),
  announcementChannelSend: (id: string, requestId: string, post: Post) =>
    typedError<number>(invoke("announcement_channel_send", { id, requestId, post })),
  announcementCoordinate: (id: string) =>
    typedError<null>(invoke("announcement_coordinate", { id })),
  announcementDecide: (id: string, approved: boolean) =>
    typedError<null>(invoke("announcement_decide", { id, approved })),
  announcementGet: (id: string) =>
    typedError<AnnouncementView>(invoke("announcement_get", { id })),
  announcementHistory: () =>
    typedError<Array<AnnouncementSummary>>(invoke("announcement_history")),
  announcementMeasure: (id: string, goal: string, value: string, evidence: string) =>
    typedError<null>(invoke("announcement_measure", { id, goal, value, evidence })),
  announcementRoster: () =>
    typedError<RosterView>(invoke("announcement_roster")),
  announcementSubmit: (id: string, prompt: string, reviewed: Array<Recipient>) =>
    typedError<null>(invoke("announcement_submit", { id, prompt, reviewed })),
  announcementWorkspace: (view: "roundtables" | "kanban" | "metrics", team: string | null) =>
    typedError<TeamWorkspaceView>(invoke("announcement_workspace", { view, team })),
  autostartGet: () =>
    typedError<boolean>(invoke("autostart_get")),
  autostartSet: (enabled: boolean) =>
    typedError<boolean>(invoke("autostart_set", { enabled })),
  backgroundGet: () =>
    typedError<boolean>(invoke("background_get")),
  backgroundSet: (enabled: boolean) =>
    typedError<boolean>(invoke("background_set", { enabled })),
  badgeSet: (count: number | null) =>
    typedError<null>(invoke("badge_set", { count })),
  browserOpenExtensions: () =>
    typedError<null>(invoke("browser_open_extensions")),
  browserRevealExtension: () =>
    typedError<null>(invoke("browser_reveal_extension")),
  browserState: () =>
    typedError<BrowserState>(invoke("browser_state")),
  browserVerify: () =>
    typedError<null>(invoke("browser_verify")),
  chatActivityFeed: (limit: number | null) =>
    typedError<Array<ActivityItem>>(invoke("chat_activity_feed", { limit })),
  chatBotCreate: (name: string, model: string, role: string, duties: string, boundaries: string) =>
    typedError<Bot>(invoke("chat_bot_create", { name, model, role, duties, boundaries })),
  chatBotCreateProfile: (botId: string) =>
    typedError<Bot>(invoke("chat_bot_create_profile", { botId })),
  chatBotE2bLiveView: (botId: string) =>
    typedError<string>(invoke("chat_bot_e2b_live_view", { botId })),
  chatBotE2bRelease: (botId: string) =>
    typedError<BotSandbox>(invoke("chat_bot_e2b_release", { botId })),
  chatBotGrantsSet: (botId: string, grants: Array<GrantView>) =>
    typedError<BotSandbox>(invoke("chat_bot_grants_set", { botId, grants })),
  chatBotProviderSet: (botId: string, provider: string) =>
    typedError<BotSandbox>(invoke("chat_bot_provider_set", { botId, provider })),
  chatBotRemove: (botId: string) =>
    typedError<null>(invoke("chat_bot_remove", { botId })),
  chatBotSetInstructions: (botId: string, systemPrompt: string) =>
    typedError<Bot>(invoke("chat_bot_set_instructions", { botId, systemPrompt })),
  chatBotSetSetup: (botId: string, role: string, duties: string, boundaries: string) =>
    typedError<null>(invoke("chat_bot_set_setup", { botId, role, duties, boundaries })),
  chatBotsList: () =>
    typedError<Array<Bot>>(invoke("chat_bots_list")),
  chatChatgptBackgroundSet: (id: string, allowed: boolean) =>
    typedError<null>(invoke("chat_chatgpt_background_set", { id, allowed })),
  chatChatgptSignIn: (id: string | null, planConsent: boolean) =>
    typedError<ChatGptSignIn>(invoke("chat_chatgpt_sign_in", { id, planConsent })),
  chatChatgptSignInCancel: (attemptId: string) =>
    typedError<null>(invoke("chat_chatgpt_sign_in_cancel", { attemptId })),
  chatChatgptSignInStatus: (attemptId: string) =>
    typedError<ChatGptSignInStatus>(invoke("chat_chatgpt_sign_in_status", { attemptId })),
  chatChatgptSignOut: (id: string) =>
    typedError<ChatGptSignOut>(invoke("chat_chatgpt_sign_out", { id })),
  chatChatgptUsageOpen: () =>
    typedError<null>(invoke("chat_chatgpt_usage_open")),
  chatComposioApps: () =>
    typedError<Array<string>>(invoke("chat_composio_apps")),
  chatComposioConnect: (key: string) =>
    typedError<McpServerView>(invoke("chat_composio_connect", { key })),
  chatComposioDisconnect: () =>
    typedError<boolean>(invoke("chat_composio_disconnect")),
  chatDashboard: () =>
    typedError<Array<BotDashboardView>>(invoke("chat_dashboard")),
  chatDecide: (taskId: string, approved: boolean) =>
    typedError<boolean>(invoke("chat_decide", { taskId, approved })),
  chatE2bKeySet: (apiKey: string) =>
    typedError<null>(invoke("chat_e2b_key_set", { apiKey })),
  chatExport: (threadId: string) =>
    typedError<string>(invoke("chat_export", { threadId })),
  chatMcpConnect: (id: string, command: string, args: Array<string>, env: Record<string, string>, url: string, headers: Record<string, string>) =>
    typedError<McpServerView>(invoke("chat_mcp_connect", { id, command, args, env, url, headers })),
  chatMcpDisconnect: (id: string) =>
    typedError<boolean>(invoke("chat_mcp_disconnect", { id })),
  chatMcpImportJson: (json: string) =>
    typedError<Array<McpServerView>>(invoke("chat_mcp_import_json", { json })),
  chatMcpList: () =>
    typedError<Array<McpServerView>>(invoke("chat_mcp_list")),
  chatMcpReconnect: (id: string) =>
    typedError<McpServerView>(invoke("chat_mcp_reconnect", { id })),
  chatMcpRemove: (id: string) =>
    typedError<boolean>(invoke("chat_mcp_remove", { id })),
  chatMcpTools: (id: string) =>
    typedError<Array<McpToolView>>(invoke("chat_mcp_tools", { id })),
  chatMemoryClear: (botId: string) =>
    typedError<number>(invoke("chat_memory_clear", { botId })),
  chatMemoryList: () =>
    typedError<Array<MemoryItemView>>(invoke("chat_memory_list")),
  chatMemoryRemove: (id: string) =>
    typedError<boolean>(invoke("chat_memory_remove", { id })),
  chatMessageAttachments: (threadId: string, messageId: string) =>
    typedError<Array<MissionAttachment>>(invoke("chat_message_attachments", { threadId, messageId })),
  chatMessagesList: (threadId: string) =>
    typedError<Array<Message>>(invoke("chat_messages_list", { threadId })),
  chatPluginInstall: (path: string) =>
    typedError<Plugin>(invoke("chat_plugin_install", { path })),
  chatPluginRemove: (id: string) =>
    typedError<null>(invoke("chat_plugin_remove", { id })),
  chatPluginsList: () =>
    typedError<Array<Plugin>>(invoke("chat_plugins_list")),
  chatProviderConnect: (name: string, baseUrl: string, apiKey: string) =>
    typedError<ProviderView>(invoke("chat_provider_connect", { name, baseUrl, apiKey })),
  chatProviderModelsRefresh: (id: string) =>
    typedError<Array<string>>(invoke("chat_provider_models_refresh", { id })),
  chatProviderRemove: (id: string) =>
    typedError<null>(invoke("chat_provider_remove", { id })),
  chatProviderSave: (id: string, name: string, baseUrl: string, apiKey: string, models: Array<string>) =>
    typedError<ProviderView>(invoke("chat_provider_save", { id, name, baseUrl, apiKey, models })),
  chatProviderSetDefault: (id: string) =>
    typedError<null>(invoke("chat_provider_set_default", { id })),
  chatProvidersList: () =>
    typedError<Array<ProviderView>>(invoke("chat_providers_list")),
  chatRoutineCreate: (botId: string, name: string, prompt: string, model: string, intervalSeconds: number) =>
    typedError<Routine>(invoke("chat_routine_create", { botId, name, prompt, model, intervalSeconds })),
  chatRoutineRemove: (routineId: string) =>
    typedError<boolean>(invoke("chat_routine_remove", { routineId })),
  chatRoutineSetEnabled: (routineId: string, enabled: boolean) =>
    typedError<null>(invoke("chat_routine_set_enabled", { routineId, enabled })),
  chatRoutinesList: () =>
    typedError<Array<Routine>>(invoke("chat_routines_list")),
  chatRunningThreads: () =>
    typedError<Array<string>>(invoke("chat_running_threads")),
  chatScreenshot: () =>
    typedError<Screenshot>(invoke("chat_screenshot")),
  chatSearch: (query: string, limit: number | null) =>
    typedError<Array<SearchHit>>(invoke("chat_search", { query, limit })),
  chatSend: (threadId: string, content: string, model: string | null, attachments: Array<MissionAttachment> | null) =>
    typedError<SentMessage>(invoke("chat_send", { threadId, content, model, attachments })),
  chatSettingsGet: () =>
    typedError<SettingsView>(invoke("chat_settings_get")),
  chatSettingsSet: (defaultModel: string, autoMemory: boolean) =>
    typedError<null>(invoke("chat_settings_set", { defaultModel, autoMemory })),
  chatSkillInstallFromUrl: (url: string) =>
    typedError<Skill>(invoke("chat_skill_install_from_url", { url })),
  chatSkillRemove: (id: string) =>
    typedError<boolean>(invoke("chat_skill_remove", { id })),
  chatSkillSave: (id: string | null, name: string, description: string, content: string) =>
    typedError<Skill>(invoke("chat_skill_save", { id, name, description, content })),
  chatSkillsList: () =>
    typedError<Array<Skill>>(invoke("chat_skills_list")),
  chatStats: () =>
    typedError<ChatStats>(invoke("chat_stats")),
  chatThreadCancel: (threadId: string) =>
    typedError<boolean>(invoke("chat_thread_cancel", { threadId })),
  chatThreadCreate: (botId: string) =>
    typedError<Thread>(invoke("chat_thread_create", { botId })),
  chatThreadDesktopRelease: (threadId: string) =>
    typedError<null>(invoke("chat_thread_desktop_release", { threadId })),
  chatThreadEnvironmentSet: (threadId: string, environment: string) =>
    typedError<Thread>(invoke("chat_thread_environment_set", { threadId, environment })),
  chatThreadLiveView: (threadId: string) =>
    typedError<LiveView | null>(invoke("chat_thread_live_view", { threadId })),
  chatThreadsList: (botId: string) =>
    typedError<Array<Thread>>(invoke("chat_threads_list", { botId })),
  chatUsage: () =>
    typedError<UsageTotals>(invoke("chat_usage")),
  chatVmRuntimeEnsure: () =>
    typedError<null>(invoke("chat_vm_runtime_ensure")),
  chatVmStatus: () =>
    typedError<VmRuntimeStatus>(invoke("chat_vm_status")),
  chatVoiceCancel: () =>
    typedError<null>(invoke("chat_voice_cancel")),
  chatVoiceEnsure: () =>
    typedError<null>(invoke("chat_voice_ensure")),
  chatVoiceStart: () =>
    typedError<null>(invoke("chat_voice_start")),
  chatVoiceStatus: () =>
    typedError<VoiceStatus>(invoke("chat_voice_status")),
  chatVoiceStop: (language: string | null) =>
    typedError<string>(invoke("chat_voice_stop", { language })),
  chatWorkspaceFiles: (botId: string) =>
    typedError<Array<string>>(invoke("chat_workspace_files", { botId })),
  chatWorkspaceRead: (botId: string, path: string) =>
    typedError<string>(invoke("chat_workspace_read", { botId, path })),
  companyGeneralList: () =>
    typedError<Array<CompanyMessage>>(invoke("company_general_list")),
  companyGeneralSend: (requestId: string, body: string) =>
    typedError<number>(invoke("company_general_send", { requestId, body })),
  computerExecute: (call: ToolCall) =>
    typedError<ToolResult>(invoke("computer_execute", { call })),
  corporateMailConfigured: () =>
    typedError<boolean>(invoke("corporate_mail_configured")),
  corporateMailEnroll: () =>
    typedError<null>(invoke("corporate_mail_enroll")),
  corporateMailProvision: (botId: string) =>
    typedError<null>(invoke("corporate_mail_provision", { botId })),
  corporateMailSetRecipients: (botId: string, addresses: Array<string>) =>
    typedError<null>(invoke("corporate_mail_set_recipients", { botId, addresses })),
  corporateMailStatus: (botId: string) =>
    typedError<MailStatus>(invoke("corporate_mail_status", { botId })),
  draftSuggestions: (request: SuggestionRequest) =>
    typedError<Array<string>>(invoke("draft_suggestions", { request })),
  globalShortcutGet: () =>
    typedError<string | null>(invoke("global_shortcut_get")),
  globalShortcutSet: (accelerator: string | null) =>
    typedError<string | null>(invoke("global_shortcut_set", { accelerator })),
  mobileConfirm: (code: string) =>
    typedError<null>(invoke("mobile_confirm", { code })),
  mobileEnable: (enabled: boolean) =>
    typedError<null>(invoke("mobile_enable", { enabled })),
  mobileInvite: () =>
    typedError<MobileInvitation>(invoke("mobile_invite")),
  mobileRevoke: (deviceId: string) =>
    typedError<boolean>(invoke("mobile_revoke", { deviceId })),
  mobileStatus: () =>
    typedError<MobileStatus>(invoke("mobile_status")),
  officialAgentClose: (id: string) =>
    typedError<null>(invoke("official_agent_close", { id })),
  officialAgentConnected: (agent: "claude" | "antigravity") =>
    typedError<boolean>(invoke("official_agent_connected", { agent })),
  officialAgentInput: (id: string, input: OfficialAgentInput) =>
    typedError<null>(invoke("official_agent_input", { id, input })),
  officialAgentPrepare: (agent: "claude" | "antigravity") =>
    typedError<null>(invoke("official_agent_prepare", { agent })),
  officialAgentStart: (agent: "claude" | "antigravity", connectOnly: boolean, events: string) =>
    typedError<string | null>(invoke("official_agent_start", { agent, connectOnly, events })),
  openExternal: (url: string) =>
    typedError<null>(invoke("open_external", { url })),
  openTeamBrain: (team: string) =>
    typedError<null>(invoke("open_team_brain", { team })),
  runtimeHealth: () =>
    typedError<RuntimeHealth>(invoke("runtime_health")),
  serverSet: (origin: string | null) =>
    typedError<null>(invoke("server_set", { origin })),
  skervConnect: () =>
    typedError<"unsupported" | "notInstalled" | "disconnected" | "connected">(invoke("skerv_connect")),
  skervOpen: () =>
    typedError<null>(invoke("skerv_open")),
  skervStatus: () =>
    typedError<"unsupported" | "notInstalled" | "disconnected" | "connected">(invoke("skerv_status")),
  systemPermissionRequest: (permission: "screenRecording" | "accessibility" | "microphone" | "notifications") =>
    typedError<null>(invoke("system_permission_request", { permission })),
  systemPermissionSettings: (permission: "screenRecording" | "accessibility" | "microphone" | "notifications") =>
    typedError<null>(invoke("system_permission_settings", { permission })),
  systemPermissionsState: () =>
    typedError<PermissionStatus>(invoke("system_permissions_state")),
  teamCatalog: () =>
    typedError<Array<TeamTemplate>>(invoke("team_catalog")),
  teamInstall: (id: string) =>
    typedError<TeamTemplate>(invoke("team_install", { id })),
  teamRemove: (id: string) =>
    typedError<TeamTemplate>(invoke("team_remove", { id })),
  updateCheck: () =>
    typedError<UpdateState>(invoke("update_check")),
  updateInstall: () =>
    typedError<null>(invoke("update_install")),
  updateState: () =>
    typedError<UpdateState>(invoke("update_state")),
};

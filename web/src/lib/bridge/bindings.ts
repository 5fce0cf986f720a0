// Generated from the back end's command table by scripts/bindings. Do not edit.
import { invoke, listen, type Channel } from "./transport";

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
  kind: "message" | "update" | "task" | "change" | "deadline" | "due" | "overdue" | "status";
  body: string;
  createdAt: string;
};

export type ChatDelta = {
  threadId: string;
  text: string;
};

export type ChatDesktop = {
  threadId: string;
  url: string;
};

export type ChatDone = {
  threadId: string;
  messageId: string;
};

export type ChatError = {
  threadId: string;
  message: string;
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

export type Contribution = { state: "waiting" } | { state: "ready"; text: string } | { state: "failed"; error: string };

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
  state: "checking" | "measured" | "retry" | "source" | "owner" | "connection" | "unverified";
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

export type McpStatus = {
  serverId: string;
  connected: boolean;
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

export type OfficialAgentEvent = { kind: "auth" | "text" | "tool" | "turnError"; text: string } | { kind: "ready" | "connected" } | { kind: "permission"; id: string; title: string | null; input: unknown; options: Array<{ optionId: string; name: string; kind: string }> } | { kind: "closed"; error: string };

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

export type RuntimeEvent = {
  type: "AgentCreated" | "AgentStarted" | "AgentPaused" | "AgentStatusChanged" | "TaskCreated" | "TaskUpdated" | "ApprovalRequested" | "TaskCompleted" | "TaskFailed";
  data: RuntimeEventData;
};

export type RuntimeEventData = {
  task_id?: string | null;
  agent_id?: string | null;
  status?: "Idle" | "Running" | "WaitingApproval" | "Paused" | "Failed" | null;
  error?: string | null;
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

export type VmReadiness = {
  ready: boolean;
};

export type VmRuntimeStatus = {
  supported: boolean;
  runtimeInstalled: boolean;
};

export type VoiceProgress = {
  fraction: number;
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
  state: "discovery" | "coordinating" | "draft" | "running" | "finished" | "failed" | "interrupted";
  phase: "discovery" | "brainstorm" | "discussion" | "validation" | "decision" | null;
  pending: number;
  coordination: CoordinationView | null;
  measurements: Array<MeasurementView>;
  monitors: Array<GoalMonitor>;
};

/** The arguments and the answer of each command, by its name. */
export type Commands = {
  agent_approve: { args: { taskId: string; approved: boolean }; answer: boolean };
  agent_execute: { args: { request: AgentExecutionRequest }; answer: AgentTaskResult };
  agent_pending_approvals: { args: Record<string, never>; answer: Array<string> };
  agent_start: { args: { request: AgentExecutionRequest }; answer: AgentTaskResult };
  agent_state: { args: Record<string, never>; answer: PersistedAgentState };
  announcement_approve: { args: { id: string }; answer: null };
  announcement_channel_list: { args: { id: string }; answer: Array<ChannelPost> };
  announcement_channel_send: { args: { id: string; requestId: string; post: Post }; answer: number };
  announcement_coordinate: { args: { id: string }; answer: null };
  announcement_decide: { args: { id: string; approved: boolean }; answer: null };
  announcement_get: { args: { id: string }; answer: AnnouncementView };
  announcement_history: { args: Record<string, never>; answer: Array<AnnouncementSummary> };
  announcement_measure: { args: { id: string; goal: string; value: string; evidence: string }; answer: null };
  announcement_roster: { args: Record<string, never>; answer: RosterView };
  announcement_submit: { args: { id: string; prompt: string; reviewed: Array<Recipient> }; answer: null };
  announcement_workspace: { args: { view: "roundtables" | "kanban" | "metrics"; team?: string | null }; answer: TeamWorkspaceView };
  autostart_get: { args: Record<string, never>; answer: boolean };
  autostart_set: { args: { enabled: boolean }; answer: boolean };
  background_get: { args: Record<string, never>; answer: boolean };
  background_set: { args: { enabled: boolean }; answer: boolean };
  badge_set: { args: { count?: number | null }; answer: null };
  browser_open_extensions: { args: Record<string, never>; answer: null };
  browser_reveal_extension: { args: Record<string, never>; answer: null };
  browser_state: { args: Record<string, never>; answer: BrowserState };
  browser_verify: { args: Record<string, never>; answer: null };
  chat_activity_feed: { args: { limit?: number | null }; answer: Array<ActivityItem> };
  chat_bot_create: { args: { name: string; model: string; role: string; duties: string; boundaries: string }; answer: Bot };
  chat_bot_create_profile: { args: { botId: string }; answer: Bot };
  chat_bot_e2b_live_view: { args: { botId: string }; answer: string };
  chat_bot_e2b_release: { args: { botId: string }; answer: BotSandbox };
  chat_bot_grants_set: { args: { botId: string; grants: Array<GrantView> }; answer: BotSandbox };
  chat_bot_provider_set: { args: { botId: string; provider: string }; answer: BotSandbox };
  chat_bot_remove: { args: { botId: string }; answer: null };
  chat_bot_set_instructions: { args: { botId: string; systemPrompt: string }; answer: Bot };
  chat_bot_set_setup: { args: { botId: string; role: string; duties: string; boundaries: string }; answer: null };
  chat_bots_list: { args: Record<string, never>; answer: Array<Bot> };
  chat_chatgpt_background_set: { args: { id: string; allowed: boolean }; answer: null };
  chat_chatgpt_sign_in: { args: { id?: string | null; planConsent: boolean }; answer: ChatGptSignIn };
  chat_chatgpt_sign_in_cancel: { args: { attemptId: string }; answer: null };
  chat_chatgpt_sign_in_status: { args: { attemptId: string }; answer: ChatGptSignInStatus };
  chat_chatgpt_sign_out: { args: { id: string }; answer: ChatGptSignOut };
  chat_chatgpt_usage_open: { args: Record<string, never>; answer: null };
  chat_composio_apps: { args: Record<string, never>; answer: Array<string> };
  chat_composio_connect: { args: { key: string }; answer: McpServerView };
  chat_composio_disconnect: { args: Record<string, never>; answer: boolean };
  chat_dashboard: { args: Record<string, never>; answer: Array<BotDashboardView> };
  chat_decide: { args: { taskId: string; approved: boolean }; answer: boolean };
  chat_e2b_key_set: { args: { apiKey: string }; answer: null };
  chat_export: { args: { threadId: string }; answer: string };
  chat_mcp_connect: { args: { id: string; command: string; args: Array<string>; env: Record<string, string>; url: string; headers: Record<string, string> }; answer: McpServerView };
  chat_mcp_disconnect: { args: { id: string }; answer: boolean };
  chat_mcp_import_json: { args: { json: string }; answer: Array<McpServerView> };
  chat_mcp_list: { args: Record<string, never>; answer: Array<McpServerView> };
  chat_mcp_reconnect: { args: { id: string }; answer: McpServerView };
  chat_mcp_remove: { args: { id: string }; answer: boolean };
  chat_mcp_tools: { args: { id: string }; answer: Array<McpToolView> };
  chat_memory_clear: { args: { botId: string }; answer: number };
  chat_memory_list: { args: Record<string, never>; answer: Array<MemoryItemView> };
  chat_memory_remove: { args: { id: string }; answer: boolean };
  chat_message_attachments: { args: { threadId: string; messageId: string }; answer: Array<MissionAttachment> };
  chat_messages_list: { args: { threadId: string }; answer: Array<Message> };
  chat_plugin_install: { args: { path: string }; answer: Plugin };
  chat_plugin_remove: { args: { id: string }; answer: null };
  chat_plugins_list: { args: Record<string, never>; answer: Array<Plugin> };
  chat_provider_connect: { args: { name: string; baseUrl: string; apiKey: string }; answer: ProviderView };
  chat_provider_models_refresh: { args: { id: string }; answer: Array<string> };
  chat_provider_remove: { args: { id: string }; answer: null };
  chat_provider_save: { args: { id: string; name: string; baseUrl: string; apiKey: string; models: Array<string> }; answer: ProviderView };
  chat_provider_set_default: { args: { id: string }; answer: null };
  chat_providers_list: { args: Record<string, never>; answer: Array<ProviderView> };
  chat_routine_create: { args: { botId: string; name: string; prompt: string; model: string; intervalSeconds: number }; answer: Routine };
  chat_routine_remove: { args: { routineId: string }; answer: boolean };
  chat_routine_set_enabled: { args: { routineId: string; enabled: boolean }; answer: null };
  chat_routines_list: { args: Record<string, never>; answer: Array<Routine> };
  chat_running_threads: { args: Record<string, never>; answer: Array<string> };
  chat_screenshot: { args: Record<string, never>; answer: Screenshot };
  chat_search: { args: { query: string; limit?: number | null }; answer: Array<SearchHit> };
  chat_send: { args: { threadId: string; content: string; model?: string | null; attachments?: Array<MissionAttachment> | null }; answer: SentMessage };
  chat_settings_get: { args: Record<string, never>; answer: SettingsView };
  chat_settings_set: { args: { defaultModel: string; autoMemory: boolean }; answer: null };
  chat_skill_install_from_url: { args: { url: string }; answer: Skill };
  chat_skill_remove: { args: { id: string }; answer: boolean };
  chat_skill_save: { args: { id?: string | null; name: string; description: string; content: string }; answer: Skill };
  chat_skills_list: { args: Record<string, never>; answer: Array<Skill> };
  chat_stats: { args: Record<string, never>; answer: ChatStats };
  chat_thread_cancel: { args: { threadId: string }; answer: boolean };
  chat_thread_create: { args: { botId: string }; answer: Thread };
  chat_thread_desktop_release: { args: { threadId: string }; answer: null };
  chat_thread_environment_set: { args: { threadId: string; environment: string }; answer: Thread };
  chat_thread_live_view: { args: { threadId: string }; answer: LiveView | null };
  chat_threads_list: { args: { botId: string }; answer: Array<Thread> };
  chat_usage: { args: Record<string, never>; answer: UsageTotals };
  chat_vm_runtime_ensure: { args: Record<string, never>; answer: null };
  chat_vm_status: { args: Record<string, never>; answer: VmRuntimeStatus };
  chat_voice_cancel: { args: Record<string, never>; answer: null };
  chat_voice_ensure: { args: Record<string, never>; answer: null };
  chat_voice_start: { args: Record<string, never>; answer: null };
  chat_voice_status: { args: Record<string, never>; answer: VoiceStatus };
  chat_voice_stop: { args: { language?: string | null }; answer: string };
  chat_workspace_files: { args: { botId: string }; answer: Array<string> };
  chat_workspace_read: { args: { botId: string; path: string }; answer: string };
  company_general_list: { args: Record<string, never>; answer: Array<CompanyMessage> };
  company_general_send: { args: { requestId: string; body: string }; answer: number };
  computer_execute: { args: { call: ToolCall }; answer: ToolResult };
  corporate_mail_configured: { args: Record<string, never>; answer: boolean };
  corporate_mail_enroll: { args: Record<string, never>; answer: null };
  corporate_mail_provision: { args: { botId: string }; answer: null };
  corporate_mail_set_recipients: { args: { botId: string; addresses: Array<string> }; answer: null };
  corporate_mail_status: { args: { botId: string }; answer: MailStatus };
  draft_suggestions: { args: { request: SuggestionRequest }; answer: Array<string> };
  global_shortcut_get: { args: Record<string, never>; answer: string | null };
  global_shortcut_set: { args: { accelerator?: string | null }; answer: string | null };
  mobile_confirm: { args: { code: string }; answer: null };
  mobile_enable: { args: { enabled: boolean }; answer: null };
  mobile_invite: { args: Record<string, never>; answer: MobileInvitation };
  mobile_revoke: { args: { deviceId: string }; answer: boolean };
  mobile_status: { args: Record<string, never>; answer: MobileStatus };
  official_agent_close: { args: { id: string }; answer: null };
  official_agent_connected: { args: { agent: "claude" | "antigravity" }; answer: boolean };
  official_agent_input: { args: { id: string; input: OfficialAgentInput }; answer: null };
  official_agent_prepare: { args: { agent: "claude" | "antigravity" }; answer: null };
  official_agent_start: { args: { agent: "claude" | "antigravity"; connectOnly: boolean; events: Channel<OfficialAgentEvent> }; answer: string | null };
  open_external: { args: { url: string }; answer: null };
  open_team_brain: { args: { team: string }; answer: null };
  runtime_health: { args: Record<string, never>; answer: RuntimeHealth };
  server_set: { args: { origin?: string | null }; answer: null };
  skerv_connect: { args: Record<string, never>; answer: "unsupported" | "notInstalled" | "disconnected" | "connected" };
  skerv_open: { args: Record<string, never>; answer: null };
  skerv_status: { args: Record<string, never>; answer: "unsupported" | "notInstalled" | "disconnected" | "connected" };
  system_permission_request: { args: { permission: "screenRecording" | "accessibility" | "microphone" | "notifications" }; answer: null };
  system_permission_settings: { args: { permission: "screenRecording" | "accessibility" | "microphone" | "notifications" }; answer: null };
  system_permissions_state: { args: Record<string, never>; answer: PermissionStatus };
  team_catalog: { args: Record<string, never>; answer: Array<TeamTemplate> };
  team_install: { args: { id: string }; answer: TeamTemplate };
  team_remove: { args: { id: string }; answer: TeamTemplate };
  update_check: { args: Record<string, never>; answer: UpdateState };
  update_install: { args: Record<string, never>; answer: null };
  update_state: { args: Record<string, never>; answer: UpdateState };
};

/** The payload of each event, by its name. */
export type Events = {
  "chat://activity": Message;
  "chat://delta": ChatDelta;
  "chat://desktop": ChatDesktop;
  "chat://done": ChatDone;
  "chat://error": ChatError;
  "chat://mcp": McpStatus;
  "chat://vm": VmReadiness;
  "tavix://runtime-event": RuntimeEvent;
  "tvix://deep-link": Array<string>;
  "tvix://open-failed": string;
  "tvix://summon": null;
  "update://state": UpdateState;
  "voice://progress": VoiceProgress;
};

/** Each rejects with a `CommandError`, whose message is the sentence to show. */
export const commands = {
  agentApprove: (args: Commands["agent_approve"]["args"]) => invoke<Commands["agent_approve"]["answer"]>("agent_approve", args),
  agentExecute: (args: Commands["agent_execute"]["args"]) => invoke<Commands["agent_execute"]["answer"]>("agent_execute", args),
  agentPendingApprovals: () => invoke<Commands["agent_pending_approvals"]["answer"]>("agent_pending_approvals"),
  agentStart: (args: Commands["agent_start"]["args"]) => invoke<Commands["agent_start"]["answer"]>("agent_start", args),
  agentState: () => invoke<Commands["agent_state"]["answer"]>("agent_state"),
  announcementApprove: (args: Commands["announcement_approve"]["args"]) => invoke<Commands["announcement_approve"]["answer"]>("announcement_approve", args),
  announcementChannelList: (args: Commands["announcement_channel_list"]["args"]) => invoke<Commands["announcement_channel_list"]["answer"]>("announcement_channel_list", args),
  announcementChannelSend: (args: Commands["announcement_channel_send"]["args"]) => invoke<Commands["announcement_channel_send"]["answer"]>("announcement_channel_send", args),
  announcementCoordinate: (args: Commands["announcement_coordinate"]["args"]) => invoke<Commands["announcement_coordinate"]["answer"]>("announcement_coordinate", args),
  announcementDecide: (args: Commands["announcement_decide"]["args"]) => invoke<Commands["announcement_decide"]["answer"]>("announcement_decide", args),
  announcementGet: (args: Commands["announcement_get"]["args"]) => invoke<Commands["announcement_get"]["answer"]>("announcement_get", args),
  announcementHistory: () => invoke<Commands["announcement_history"]["answer"]>("announcement_history"),
  announcementMeasure: (args: Commands["announcement_measure"]["args"]) => invoke<Commands["announcement_measure"]["answer"]>("announcement_measure", args),
  announcementRoster: () => invoke<Commands["announcement_roster"]["answer"]>("announcement_roster"),
  announcementSubmit: (args: Commands["announcement_submit"]["args"]) => invoke<Commands["announcement_submit"]["answer"]>("announcement_submit", args),
  announcementWorkspace: (args: Commands["announcement_workspace"]["args"]) => invoke<Commands["announcement_workspace"]["answer"]>("announcement_workspace", args),
  autostartGet: () => invoke<Commands["autostart_get"]["answer"]>("autostart_get"),
  autostartSet: (args: Commands["autostart_set"]["args"]) => invoke<Commands["autostart_set"]["answer"]>("autostart_set", args),
  backgroundGet: () => invoke<Commands["background_get"]["answer"]>("background_get"),
  backgroundSet: (args: Commands["background_set"]["args"]) => invoke<Commands["background_set"]["answer"]>("background_set", args),
  badgeSet: (args: Commands["badge_set"]["args"]) => invoke<Commands["badge_set"]["answer"]>("badge_set", args),
  browserOpenExtensions: () => invoke<Commands["browser_open_extensions"]["answer"]>("browser_open_extensions"),
  browserRevealExtension: () => invoke<Commands["browser_reveal_extension"]["answer"]>("browser_reveal_extension"),
  browserState: () => invoke<Commands["browser_state"]["answer"]>("browser_state"),
  browserVerify: () => invoke<Commands["browser_verify"]["answer"]>("browser_verify"),
  chatActivityFeed: (args: Commands["chat_activity_feed"]["args"]) => invoke<Commands["chat_activity_feed"]["answer"]>("chat_activity_feed", args),
  chatBotCreate: (args: Commands["chat_bot_create"]["args"]) => invoke<Commands["chat_bot_create"]["answer"]>("chat_bot_create", args),
  chatBotCreateProfile: (args: Commands["chat_bot_create_profile"]["args"]) => invoke<Commands["chat_bot_create_profile"]["answer"]>("chat_bot_create_profile", args),
  chatBotE2bLiveView: (args: Commands["chat_bot_e2b_live_view"]["args"]) => invoke<Commands["chat_bot_e2b_live_view"]["answer"]>("chat_bot_e2b_live_view", args),
  chatBotE2bRelease: (args: Commands["chat_bot_e2b_release"]["args"]) => invoke<Commands["chat_bot_e2b_release"]["answer"]>("chat_bot_e2b_release", args),
  chatBotGrantsSet: (args: Commands["chat_bot_grants_set"]["args"]) => invoke<Commands["chat_bot_grants_set"]["answer"]>("chat_bot_grants_set", args),
  chatBotProviderSet: (args: Commands["chat_bot_provider_set"]["args"]) => invoke<Commands["chat_bot_provider_set"]["answer"]>("chat_bot_provider_set", args),
  chatBotRemove: (args: Commands["chat_bot_remove"]["args"]) => invoke<Commands["chat_bot_remove"]["answer"]>("chat_bot_remove", args),
  chatBotSetInstructions: (args: Commands["chat_bot_set_instructions"]["args"]) => invoke<Commands["chat_bot_set_instructions"]["answer"]>("chat_bot_set_instructions", args),
  chatBotSetSetup: (args: Commands["chat_bot_set_setup"]["args"]) => invoke<Commands["chat_bot_set_setup"]["answer"]>("chat_bot_set_setup", args),
  chatBotsList: () => invoke<Commands["chat_bots_list"]["answer"]>("chat_bots_list"),
  chatChatgptBackgroundSet: (args: Commands["chat_chatgpt_background_set"]["args"]) => invoke<Commands["chat_chatgpt_background_set"]["answer"]>("chat_chatgpt_background_set", args),
  chatChatgptSignIn: (args: Commands["chat_chatgpt_sign_in"]["args"]) => invoke<Commands["chat_chatgpt_sign_in"]["answer"]>("chat_chatgpt_sign_in", args),
  chatChatgptSignInCancel: (args: Commands["chat_chatgpt_sign_in_cancel"]["args"]) => invoke<Commands["chat_chatgpt_sign_in_cancel"]["answer"]>("chat_chatgpt_sign_in_cancel", args),
  chatChatgptSignInStatus: (args: Commands["chat_chatgpt_sign_in_status"]["args"]) => invoke<Commands["chat_chatgpt_sign_in_status"]["answer"]>("chat_chatgpt_sign_in_status", args),
  chatChatgptSignOut: (args: Commands["chat_chatgpt_sign_out"]["args"]) => invoke<Commands["chat_chatgpt_sign_out"]["answer"]>("chat_chatgpt_sign_out", args),
  chatChatgptUsageOpen: () => invoke<Commands["chat_chatgpt_usage_open"]["answer"]>("chat_chatgpt_usage_open"),
  chatComposioApps: () => invoke<Commands["chat_composio_apps"]["answer"]>("chat_composio_apps"),
  chatComposioConnect: (args: Commands["chat_composio_connect"]["args"]) => invoke<Commands["chat_composio_connect"]["answer"]>("chat_composio_connect", args),
  chatComposioDisconnect: () => invoke<Commands["chat_composio_disconnect"]["answer"]>("chat_composio_disconnect"),
  chatDashboard: () => invoke<Commands["chat_dashboard"]["answer"]>("chat_dashboard"),
  chatDecide: (args: Commands["chat_decide"]["args"]) => invoke<Commands["chat_decide"]["answer"]>("chat_decide", args),
  chatE2bKeySet: (args: Commands["chat_e2b_key_set"]["args"]) => invoke<Commands["chat_e2b_key_set"]["answer"]>("chat_e2b_key_set", args),
  chatExport: (args: Commands["chat_export"]["args"]) => invoke<Commands["chat_export"]["answer"]>("chat_export", args),
  chatMcpConnect: (args: Commands["chat_mcp_connect"]["args"]) => invoke<Commands["chat_mcp_connect"]["answer"]>("chat_mcp_connect", args),
  chatMcpDisconnect: (args: Commands["chat_mcp_disconnect"]["args"]) => invoke<Commands["chat_mcp_disconnect"]["answer"]>("chat_mcp_disconnect", args),
  chatMcpImportJson: (args: Commands["chat_mcp_import_json"]["args"]) => invoke<Commands["chat_mcp_import_json"]["answer"]>("chat_mcp_import_json", args),
  chatMcpList: () => invoke<Commands["chat_mcp_list"]["answer"]>("chat_mcp_list"),
  chatMcpReconnect: (args: Commands["chat_mcp_reconnect"]["args"]) => invoke<Commands["chat_mcp_reconnect"]["answer"]>("chat_mcp_reconnect", args),
  chatMcpRemove: (args: Commands["chat_mcp_remove"]["args"]) => invoke<Commands["chat_mcp_remove"]["answer"]>("chat_mcp_remove", args),
  chatMcpTools: (args: Commands["chat_mcp_tools"]["args"]) => invoke<Commands["chat_mcp_tools"]["answer"]>("chat_mcp_tools", args),
  chatMemoryClear: (args: Commands["chat_memory_clear"]["args"]) => invoke<Commands["chat_memory_clear"]["answer"]>("chat_memory_clear", args),
  chatMemoryList: () => invoke<Commands["chat_memory_list"]["answer"]>("chat_memory_list"),
  chatMemoryRemove: (args: Commands["chat_memory_remove"]["args"]) => invoke<Commands["chat_memory_remove"]["answer"]>("chat_memory_remove", args),
  chatMessageAttachments: (args: Commands["chat_message_attachments"]["args"]) => invoke<Commands["chat_message_attachments"]["answer"]>("chat_message_attachments", args),
  chatMessagesList: (args: Commands["chat_messages_list"]["args"]) => invoke<Commands["chat_messages_list"]["answer"]>("chat_messages_list", args),
  chatPluginInstall: (args: Commands["chat_plugin_install"]["args"]) => invoke<Commands["chat_plugin_install"]["answer"]>("chat_plugin_install", args),
  chatPluginRemove: (args: Commands["chat_plugin_remove"]["args"]) => invoke<Commands["chat_plugin_remove"]["answer"]>("chat_plugin_remove", args),
  chatPluginsList: () => invoke<Commands["chat_plugins_list"]["answer"]>("chat_plugins_list"),
  chatProviderConnect: (args: Commands["chat_provider_connect"]["args"]) => invoke<Commands["chat_provider_connect"]["answer"]>("chat_provider_connect", args),
  chatProviderModelsRefresh: (args: Commands["chat_provider_models_refresh"]["args"]) => invoke<Commands["chat_provider_models_refresh"]["answer"]>("chat_provider_models_refresh", args),
  chatProviderRemove: (args: Commands["chat_provider_remove"]["args"]) => invoke<Commands["chat_provider_remove"]["answer"]>("chat_provider_remove", args),
  chatProviderSave: (args: Commands["chat_provider_save"]["args"]) => invoke<Commands["chat_provider_save"]["answer"]>("chat_provider_save", args),
  chatProviderSetDefault: (args: Commands["chat_provider_set_default"]["args"]) => invoke<Commands["chat_provider_set_default"]["answer"]>("chat_provider_set_default", args),
  chatProvidersList: () => invoke<Commands["chat_providers_list"]["answer"]>("chat_providers_list"),
  chatRoutineCreate: (args: Commands["chat_routine_create"]["args"]) => invoke<Commands["chat_routine_create"]["answer"]>("chat_routine_create", args),
  chatRoutineRemove: (args: Commands["chat_routine_remove"]["args"]) => invoke<Commands["chat_routine_remove"]["answer"]>("chat_routine_remove", args),
  chatRoutineSetEnabled: (args: Commands["chat_routine_set_enabled"]["args"]) => invoke<Commands["chat_routine_set_enabled"]["answer"]>("chat_routine_set_enabled", args),
  chatRoutinesList: () => invoke<Commands["chat_routines_list"]["answer"]>("chat_routines_list"),
  chatRunningThreads: () => invoke<Commands["chat_running_threads"]["answer"]>("chat_running_threads"),
  chatScreenshot: () => invoke<Commands["chat_screenshot"]["answer"]>("chat_screenshot"),
  chatSearch: (args: Commands["chat_search"]["args"]) => invoke<Commands["chat_search"]["answer"]>("chat_search", args),
  chatSend: (args: Commands["chat_send"]["args"]) => invoke<Commands["chat_send"]["answer"]>("chat_send", args),
  chatSettingsGet: () => invoke<Commands["chat_settings_get"]["answer"]>("chat_settings_get"),
  chatSettingsSet: (args: Commands["chat_settings_set"]["args"]) => invoke<Commands["chat_settings_set"]["answer"]>("chat_settings_set", args),
  chatSkillInstallFromUrl: (args: Commands["chat_skill_install_from_url"]["args"]) => invoke<Commands["chat_skill_install_from_url"]["answer"]>("chat_skill_install_from_url", args),
  chatSkillRemove: (args: Commands["chat_skill_remove"]["args"]) => invoke<Commands["chat_skill_remove"]["answer"]>("chat_skill_remove", args),
  chatSkillSave: (args: Commands["chat_skill_save"]["args"]) => invoke<Commands["chat_skill_save"]["answer"]>("chat_skill_save", args),
  chatSkillsList: () => invoke<Commands["chat_skills_list"]["answer"]>("chat_skills_list"),
  chatStats: () => invoke<Commands["chat_stats"]["answer"]>("chat_stats"),
  chatThreadCancel: (args: Commands["chat_thread_cancel"]["args"]) => invoke<Commands["chat_thread_cancel"]["answer"]>("chat_thread_cancel", args),
  chatThreadCreate: (args: Commands["chat_thread_create"]["args"]) => invoke<Commands["chat_thread_create"]["answer"]>("chat_thread_create", args),
  chatThreadDesktopRelease: (args: Commands["chat_thread_desktop_release"]["args"]) => invoke<Commands["chat_thread_desktop_release"]["answer"]>("chat_thread_desktop_release", args),
  chatThreadEnvironmentSet: (args: Commands["chat_thread_environment_set"]["args"]) => invoke<Commands["chat_thread_environment_set"]["answer"]>("chat_thread_environment_set", args),
  chatThreadLiveView: (args: Commands["chat_thread_live_view"]["args"]) => invoke<Commands["chat_thread_live_view"]["answer"]>("chat_thread_live_view", args),
  chatThreadsList: (args: Commands["chat_threads_list"]["args"]) => invoke<Commands["chat_threads_list"]["answer"]>("chat_threads_list", args),
  chatUsage: () => invoke<Commands["chat_usage"]["answer"]>("chat_usage"),
  chatVmRuntimeEnsure: () => invoke<Commands["chat_vm_runtime_ensure"]["answer"]>("chat_vm_runtime_ensure"),
  chatVmStatus: () => invoke<Commands["chat_vm_status"]["answer"]>("chat_vm_status"),
  chatVoiceCancel: () => invoke<Commands["chat_voice_cancel"]["answer"]>("chat_voice_cancel"),
  chatVoiceEnsure: () => invoke<Commands["chat_voice_ensure"]["answer"]>("chat_voice_ensure"),
  chatVoiceStart: () => invoke<Commands["chat_voice_start"]["answer"]>("chat_voice_start"),
  chatVoiceStatus: () => invoke<Commands["chat_voice_status"]["answer"]>("chat_voice_status"),
  chatVoiceStop: (args: Commands["chat_voice_stop"]["args"]) => invoke<Commands["chat_voice_stop"]["answer"]>("chat_voice_stop", args),
  chatWorkspaceFiles: (args: Commands["chat_workspace_files"]["args"]) => invoke<Commands["chat_workspace_files"]["answer"]>("chat_workspace_files", args),
  chatWorkspaceRead: (args: Commands["chat_workspace_read"]["args"]) => invoke<Commands["chat_workspace_read"]["answer"]>("chat_workspace_read", args),
  companyGeneralList: () => invoke<Commands["company_general_list"]["answer"]>("company_general_list"),
  companyGeneralSend: (args: Commands["company_general_send"]["args"]) => invoke<Commands["company_general_send"]["answer"]>("company_general_send", args),
  computerExecute: (args: Commands["computer_execute"]["args"]) => invoke<Commands["computer_execute"]["answer"]>("computer_execute", args),
  corporateMailConfigured: () => invoke<Commands["corporate_mail_configured"]["answer"]>("corporate_mail_configured"),
  corporateMailEnroll: () => invoke<Commands["corporate_mail_enroll"]["answer"]>("corporate_mail_enroll"),
  corporateMailProvision: (args: Commands["corporate_mail_provision"]["args"]) => invoke<Commands["corporate_mail_provision"]["answer"]>("corporate_mail_provision", args),
  corporateMailSetRecipients: (args: Commands["corporate_mail_set_recipients"]["args"]) => invoke<Commands["corporate_mail_set_recipients"]["answer"]>("corporate_mail_set_recipients", args),
  corporateMailStatus: (args: Commands["corporate_mail_status"]["args"]) => invoke<Commands["corporate_mail_status"]["answer"]>("corporate_mail_status", args),
  draftSuggestions: (args: Commands["draft_suggestions"]["args"]) => invoke<Commands["draft_suggestions"]["answer"]>("draft_suggestions", args),
  globalShortcutGet: () => invoke<Commands["global_shortcut_get"]["answer"]>("global_shortcut_get"),
  globalShortcutSet: (args: Commands["global_shortcut_set"]["args"]) => invoke<Commands["global_shortcut_set"]["answer"]>("global_shortcut_set", args),
  mobileConfirm: (args: Commands["mobile_confirm"]["args"]) => invoke<Commands["mobile_confirm"]["answer"]>("mobile_confirm", args),
  mobileEnable: (args: Commands["mobile_enable"]["args"]) => invoke<Commands["mobile_enable"]["answer"]>("mobile_enable", args),
  mobileInvite: () => invoke<Commands["mobile_invite"]["answer"]>("mobile_invite"),
  mobileRevoke: (args: Commands["mobile_revoke"]["args"]) => invoke<Commands["mobile_revoke"]["answer"]>("mobile_revoke", args),
  mobileStatus: () => invoke<Commands["mobile_status"]["answer"]>("mobile_status"),
  officialAgentClose: (args: Commands["official_agent_close"]["args"]) => invoke<Commands["official_agent_close"]["answer"]>("official_agent_close", args),
  officialAgentConnected: (args: Commands["official_agent_connected"]["args"]) => invoke<Commands["official_agent_connected"]["answer"]>("official_agent_connected", args),
  officialAgentInput: (args: Commands["official_agent_input"]["args"]) => invoke<Commands["official_agent_input"]["answer"]>("official_agent_input", args),
  officialAgentPrepare: (args: Commands["official_agent_prepare"]["args"]) => invoke<Commands["official_agent_prepare"]["answer"]>("official_agent_prepare", args),
  officialAgentStart: (args: Commands["official_agent_start"]["args"]) => invoke<Commands["official_agent_start"]["answer"]>("official_agent_start", args),
  openExternal: (args: Commands["open_external"]["args"]) => invoke<Commands["open_external"]["answer"]>("open_external", args),
  openTeamBrain: (args: Commands["open_team_brain"]["args"]) => invoke<Commands["open_team_brain"]["answer"]>("open_team_brain", args),
  runtimeHealth: () => invoke<Commands["runtime_health"]["answer"]>("runtime_health"),
  serverSet: (args: Commands["server_set"]["args"]) => invoke<Commands["server_set"]["answer"]>("server_set", args),
  skervConnect: () => invoke<Commands["skerv_connect"]["answer"]>("skerv_connect"),
  skervOpen: () => invoke<Commands["skerv_open"]["answer"]>("skerv_open"),
  skervStatus: () => invoke<Commands["skerv_status"]["answer"]>("skerv_status"),
  systemPermissionRequest: (args: Commands["system_permission_request"]["args"]) => invoke<Commands["system_permission_request"]["answer"]>("system_permission_request", args),
  systemPermissionSettings: (args: Commands["system_permission_settings"]["args"]) => invoke<Commands["system_permission_settings"]["answer"]>("system_permission_settings", args),
  systemPermissionsState: () => invoke<Commands["system_permissions_state"]["answer"]>("system_permissions_state"),
  teamCatalog: () => invoke<Commands["team_catalog"]["answer"]>("team_catalog"),
  teamInstall: (args: Commands["team_install"]["args"]) => invoke<Commands["team_install"]["answer"]>("team_install", args),
  teamRemove: (args: Commands["team_remove"]["args"]) => invoke<Commands["team_remove"]["answer"]>("team_remove", args),
  updateCheck: () => invoke<Commands["update_check"]["answer"]>("update_check"),
  updateInstall: () => invoke<Commands["update_install"]["answer"]>("update_install"),
  updateState: () => invoke<Commands["update_state"]["answer"]>("update_state"),
};

export const events = {
  chatActivity: (handler: (payload: Events["chat://activity"]) => void) => listen("chat://activity", handler),
  chatDelta: (handler: (payload: Events["chat://delta"]) => void) => listen("chat://delta", handler),
  chatDesktop: (handler: (payload: Events["chat://desktop"]) => void) => listen("chat://desktop", handler),
  chatDone: (handler: (payload: Events["chat://done"]) => void) => listen("chat://done", handler),
  chatError: (handler: (payload: Events["chat://error"]) => void) => listen("chat://error", handler),
  chatMcp: (handler: (payload: Events["chat://mcp"]) => void) => listen("chat://mcp", handler),
  chatVm: (handler: (payload: Events["chat://vm"]) => void) => listen("chat://vm", handler),
  tavixRuntimeEvent: (handler: (payload: Events["tavix://runtime-event"]) => void) => listen("tavix://runtime-event", handler),
  tvixDeepLink: (handler: (payload: Events["tvix://deep-link"]) => void) => listen("tvix://deep-link", handler),
  tvixOpenFailed: (handler: (payload: Events["tvix://open-failed"]) => void) => listen("tvix://open-failed", handler),
  tvixSummon: (handler: (payload: Events["tvix://summon"]) => void) => listen("tvix://summon", handler),
  updateState: (handler: (payload: Events["update://state"]) => void) => listen("update://state", handler),
  voiceProgress: (handler: (payload: Events["voice://progress"]) => void) => listen("voice://progress", handler),
};

/** The addresses that carry ids. */
const encode = encodeURIComponent;

export const newMissionPath = (botId: string) => `/agents/${encode(botId)}/chat`;
export const threadPath = (botId: string, threadId: string) =>
  `/agents/${encode(botId)}/threads/${encode(threadId)}`;
export const agentMissionsPath = (botId: string) => `/agents/${encode(botId)}/missions`;
export const announcementPath = (id: string) => `/announcements/${encode(id)}`;
export const planPath = (id: string) => `${announcementPath(id)}/plan`;
export const newAnnouncementPath = "/announcements";
export const reuseBriefPath = (id: string) => `${newAnnouncementPath}?from=${encode(id)}`;
export const teamQuery = (team: string | null | undefined) => (team ? `?team=${encode(team)}` : "");

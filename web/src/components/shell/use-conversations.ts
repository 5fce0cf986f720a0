import { useEffect, useMemo, useRef, useState } from "react";
import { useLocation, useMatch, useNavigate } from "react-router";
import { newMissionPath, planPath, threadPath } from "@/lib/paths";

/** `key` names one conversation view: it survives the moment when a new mission gets its thread. */
export type Conversation = { botId: string; threadId?: string; path: string; key: string };

type NavigationState = { conversationKey?: string; fromAnnouncement?: string } | null;

/** Which conversation the address shows, which one waits behind the side panel, and the moves between them. */
export function useConversations() {
  const navigate = useNavigate();
  const location = useLocation();
  const state = location.state as NavigationState;
  const stored = useMatch("/agents/:botId/threads/:threadId");
  const fresh = useMatch("/agents/:botId/chat");

  const path = location.pathname;
  const botId = (stored ?? fresh)?.params.botId;
  const threadId = stored?.params.threadId;
  const key = state?.conversationKey ?? threadId ?? location.key;
  const current = useMemo<Conversation | null>(
    () => (botId ? { botId, threadId, path, key } : null),
    [botId, threadId, path, key],
  );
  const atHome = path === "/";
  const panelOpen = !atHome && !current;

  const lastOfBot = useRef(new Map<string, Conversation>());
  const active = useRef<Conversation | null>(null);
  const [background, setBackground] = useState<Conversation | null>(null);
  const [focusRequest, setFocusRequest] = useState(0);

  useEffect(() => {
    active.current = current;
    if (current) lastOfBot.current.set(current.botId, current);
    if (current || atHome) setBackground(current);
    return () => void (active.current = null);
  }, [current, atHome]);

  function open(conversation: Conversation, replace = false) {
    void navigate(conversation.path, { replace, state: { conversationKey: conversation.key } });
  }

  const startMission = (id: string) => void navigate(newMissionPath(id));

  function selectAgent(id: string) {
    const last = lastOfBot.current.get(id);
    if (id === current?.botId) setFocusRequest((count) => count + 1);
    else if (last) open(last);
    else startMission(id);
  }

  /** The user may have moved on while the thread was being created, so each place is checked by itself. */
  function promote(conversation: Conversation, id: string) {
    const promoted = { ...conversation, threadId: id, path: threadPath(conversation.botId, id) };
    const isSame = (other?: Conversation | null) => other?.key === conversation.key;
    if (isSame(lastOfBot.current.get(promoted.botId))) lastOfBot.current.set(promoted.botId, promoted);
    setBackground((waiting) => (isSame(waiting) ? promoted : waiting));
    if (isSame(active.current)) open(promoted, true);
  }

  function closePanel() {
    if (background) open(background, true);
    else void navigate("/", { replace: true });
  }

  return {
    current,
    shown: panelOpen ? background : current,
    /** Where closing the current conversation leads. */
    exitPath: threadId && state?.fromAnnouncement ? planPath(state.fromAnnouncement) : "/",
    atHome,
    panelOpen,
    focusRequest,
    startMission,
    selectAgent,
    promote,
    closePanel,
  };
}

import type { Message } from "@/lib/bridge/chat";
import { installFakeShell } from "./fake-shell";

/** A back end with the agents Ada ("ada") and Bob ("bob"), whose one thread is "t". */
export function installChatBackEnd() {
  const rows: Message[] = [];
  const bots = ["Ada", "Bob"].map((name) => ({
    id: name.toLowerCase(),
    name,
    model: "",
    systemPrompt: "",
    setup: { role: "Planner" },
    sandbox: { provider: "", e2b: {} },
  }));

  function store(role: Message["role"], content: string, fields: Partial<Message> = {}): Message {
    const row: Message = {
      id: `m${rows.length}`,
      threadId: "t",
      role,
      content,
      failed: false,
      kind: "chat",
      payload: "",
      createdAt: "",
      ...fields,
    };
    rows.push(row);
    return row;
  }

  const shell = installFakeShell({
    chat_bots_list: () => bots,
    chat_dashboard: () => bots.map(({ id, name }) => ({ botId: id, name, working: false })),
    chat_messages_list: () => structuredClone(rows),
    chat_thread_create: () => ({ id: "t" }),
    chat_send: ({ content }: { content: string }) => ({ messageId: store("user", content).id }),
  });

  const finishTurn = (reply: string) =>
    shell.emit("chat://done", { threadId: "t", messageId: store("assistant", reply).id });

  return { ...shell, store, finishTurn };
}

import { expect, it } from "vitest";
import { installFakeShell } from "@/test/fake-shell";
import { chat } from "./chat";

it("shapes the arguments that the back end takes as absent", async () => {
  const shell = installFakeShell({ chat_send: () => ({}), chat_voice_stop: () => "", chat_search: () => [] });
  await chat.send("t", "Hi", "  ");
  await chat.voiceStop(" ");
  await chat.search("plan");
  expect([
    shell.callsOf("chat_send"),
    shell.callsOf("chat_voice_stop"),
    shell.callsOf("chat_search"),
  ]).toEqual([
    [{ threadId: "t", content: "Hi", model: null, attachments: null }],
    [{ language: null }],
    [{ query: "plan", limit: null }],
  ]);
});

it("throws the back end's sentence as it stands, and a fault of its own unchanged", async () => {
  const fault = new TypeError("the channel is closed");
  installFakeShell({
    chat_send: () => Promise.reject("message is empty"),
    chat_stats: () => Promise.reject(fault),
  });
  await expect(chat.send("t", "")).rejects.toThrowError(new Error("message is empty"));
  await expect(chat.stats()).rejects.toBe(fault);
});

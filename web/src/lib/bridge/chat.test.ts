import { expect, it } from "vitest";
import { installFakeShell } from "@/test/fake-shell";
import { chat } from "./chat";
import { CommandError } from "./transport";

it("shapes the arguments that the back end takes as absent", async () => {
  const shell = installFakeShell({ chat_send: () => ({}), chat_voice_stop: () => "", chat_search: () => [] });
  const photo = { name: "a.png", mimeType: "image/png", contentBase64: "iVBORw0KGgo=" };
  await chat.send({ threadId: "t", content: "Hi", model: "  " });
  await chat.send({ threadId: "t", content: "", model: "gpt-5 ", attachments: [photo] });
  await chat.voiceStop({ language: " " });
  await chat.search({ query: "plan" });
  expect([
    shell.callsOf("chat_send"),
    shell.callsOf("chat_voice_stop"),
    shell.callsOf("chat_search"),
  ]).toEqual([
    [
      { threadId: "t", content: "Hi", model: null, attachments: null },
      { threadId: "t", content: "", model: "gpt-5", attachments: [photo] },
    ],
    [{ language: null }],
    [{ query: "plan" }],
  ]);
});

it("fails with a CommandError that tells a refusal from a call that never got there", async () => {
  installFakeShell({
    chat_send: () => Promise.reject("message is empty"),
    chat_stats: () => Promise.reject(new TypeError("the channel is closed")),
  });
  const failures = await Promise.all(
    [chat.send({ threadId: "t", content: "" }), chat.stats()].map((call) => call.catch((error) => error)),
  );
  expect(failures.every((failure) => failure instanceof CommandError)).toBe(true);
  expect(failures.map(({ message, refused }) => ({ message, refused }))).toEqual([
    { message: "message is empty", refused: true },
    { message: "the channel is closed", refused: false },
  ]);

  delete window.__TAVIX__;
  await expect(chat.stats()).rejects.toMatchObject({
    refused: false,
    message: expect.stringContaining("not available"),
  });
});

// Stands in for Antigravity, on the protocol's own SDK, which checks every message it receives.
// A prompt names what to do.
import { Readable, Writable } from "node:stream";
import { agent, methods, ndJsonStream, PROTOCOL_VERSION, RequestError } from "@agentclientprotocol/sdk";

if (process.argv.slice(2).join(" ") !== "acp") process.exit(2);

const sessionId = "the-session";
let folder;
let cancelled;

async function prompt({ params, client }) {
  const update = (update) => client.notify(methods.client.session.update, { sessionId, update });
  const say = (text) => update({ sessionUpdate: "agent_message_chunk", content: { type: "text", text } });
  const command = params.prompt[0].text;
  if (command === "expire") throw RequestError.authRequired();
  if (command !== "edit") {
    await say(`${command} in ${folder}`);
    return { stopReason: "end_turn" };
  }

  cancelled = Promise.withResolvers();
  const toolCall = { toolCallId: "call", title: "Edit a file", rawInput: { path: "notes.txt" } };
  await update({ sessionUpdate: "tool_call", ...toolCall });
  const { outcome } = await client.request(methods.client.session.requestPermission, {
    sessionId,
    toolCall,
    options: [{ optionId: "yes", name: "Allow", kind: "allow_once" }],
  });
  if (outcome.outcome === "cancelled") await cancelled.promise;
  await say(outcome.optionId ?? outcome.outcome);
  return { stopReason: outcome.outcome === "cancelled" ? "cancelled" : "end_turn" };
}

agent({ name: "stand-in" })
  .onRequest(methods.agent.initialize, () => ({
    protocolVersion: PROTOCOL_VERSION,
    authMethods: [{ id: "oauth-personal", name: "Personal account" }],
  }))
  .onRequest(methods.agent.authenticate, ({ params }) => {
    if (params.methodId !== "oauth-personal") throw RequestError.invalidParams();
    return {};
  })
  .onRequest(methods.agent.session.new, ({ params }) => {
    folder = params.cwd;
    return { sessionId };
  })
  .onRequest(methods.agent.session.prompt, prompt)
  .onNotification(methods.agent.session.cancel, () => cancelled.resolve())
  .connect(ndJsonStream(Writable.toWeb(process.stdout), Readable.toWeb(process.stdin)));

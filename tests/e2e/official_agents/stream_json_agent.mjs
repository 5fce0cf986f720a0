// Stands in for Claude Code. A prompt names what to do.
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";

const args = process.argv.slice(2).join(" ");
if (args === "auth login") process.exit(0);

const send = (message) => console.log(JSON.stringify(message));
const say = (...content) => send({ type: "assistant", message: { content } });

function finish(text) {
  say({ type: "text", text });
  send({ type: "result", is_error: false });
}

/** A child that keeps our output open. */
const startChild = () =>
  spawn(process.execPath, ["-e", "setTimeout(() => {}, 600_000)"], { stdio: "inherit" });

const commands = {
  describe: () => finish(JSON.stringify({ args, folder: process.cwd(), environment: process.env })),
  edit() {
    say({ type: "thinking" }, { type: "tool_use", name: "Edit" });
    const request = { subtype: "can_use_tool", tool_name: "Edit", input: { path: "notes.txt" } };
    send({ type: "control_request", request_id: "ask", request });
  },
  expire: () => send({ type: "assistant", error: "authentication_failed" }),
  hang() {
    finish(`${process.pid} ${startChild().pid}`);
    Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0);
  },
  exit() {
    startChild();
    process.exit(0);
  },
  babble: () => console.log("no JSON"),
  flood: () => process.stdout.write("x".repeat(64 * 1024 * 1024 + 1)),
};

for await (const line of createInterface({ input: process.stdin })) {
  const { type, request_id, request, response, message } = JSON.parse(line);
  if (type === "user") commands[message.content[0].text]();
  if (type === "control_response") finish(response.response.behavior);
  if (type === "control_request")
    send({ type: "control_response", response: { request_id, subtype: "success" } });
  if (request?.subtype === "interrupt") send({ type: "result", is_error: true, errors: ["interrupted"] });
}

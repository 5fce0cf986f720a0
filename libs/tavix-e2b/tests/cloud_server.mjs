// A local stand-in for the E2B service: its control API, and a sandbox agent on Connect that runs real commands.
//
//   node cloud_server.mjs FOLDER API_KEY [CERTIFICATE KEY]     prints its port, and serves until its input ends
//
// Each sandbox is a folder under FOLDER, into which the fixed paths of a real sandbox are redirected. The desktop's
// programs only append their command lines to `desktop.log` there, and a file `paused` marks a paused sandbox.
import { spawn } from "node:child_process";
import { randomUUID } from "node:crypto";
import { on } from "node:events";
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import http from "node:http";
import https from "node:https";
import { dirname, join } from "node:path";
import { buffer, json } from "node:stream/consumers";
import { createFileRegistry, fromJson } from "@bufbuild/protobuf";
import { FileDescriptorProtoSchema } from "@bufbuild/protobuf/wkt";
import { Code, ConnectError } from "@connectrpc/connect";
import { connectNodeAdapter } from "@connectrpc/connect-node";

const [folder, apiKey, certificateFile, keyFile] = process.argv.slice(2);
const sandboxes = new Map();

/** A protobuf message from `{field: 'type'}`; `[]` marks a list, and a capital letter another message. */
function message(name, fields) {
  const field = Object.entries(fields).map(([jsonName, declared], index) => {
    const type = declared.replace("[]", "");
    return {
      name: jsonName,
      jsonName,
      number: index + 1,
      label: declared.endsWith("[]") ? "LABEL_REPEATED" : "LABEL_OPTIONAL",
      ...(/^[A-Z]/.test(type)
        ? { type: "TYPE_MESSAGE", typeName: `.process.${type}` }
        : { type: `TYPE_${type.toUpperCase()}` }),
    };
  });
  return { name, field };
}

const start = {
  name: "Start",
  inputType: ".process.Request",
  outputType: ".process.Reply",
  serverStreaming: true,
};
const schema = fromJson(FileDescriptorProtoSchema, {
  name: "process.proto",
  package: "process",
  syntax: "proto3",
  messageType: [
    message("Config", { cmd: "string", args: "string[]" }),
    message("Request", { process: "Config", stdin: "bool" }),
    message("Started", { pid: "uint32" }),
    message("Data", { stdout: "bytes", stderr: "bytes" }),
    message("End", { exitCode: "sint32", exited: "bool" }),
    message("Event", { start: "Started", data: "Data", end: "End" }),
    message("Reply", { event: "Event" }),
  ],
  service: [{ name: "Process", method: [start] }],
});

function write(path, content, mode) {
  mkdirSync(dirname(path), { recursive: true });
  writeFileSync(path, content, { mode });
}

function createSandbox() {
  const id = `sandbox${sandboxes.size + 1}`;
  const root = join(folder, id);
  const record = `echo "\${0##*/} $*" >> ${root}/desktop.log`;
  const programs = {
    "bin/Xvfb": record,
    "bin/xdpyinfo": record,
    "bin/x11vnc": record,
    "bin/xdotool": record,
    "opt/noVNC/utils/novnc_proxy": record,
    "bin/scrot": String.raw`printf '\211PNG\r\n\032\n\0\0\0\rIHDR\0\0\7\200\0\0\4\70' > "$3"`,
    "bin/sleep": "",
    // A sandbox sees no processes but its own.
    "bin/pgrep": 'exec /usr/bin/pgrep --session 0 "$@"',
  };
  for (const [path, body] of Object.entries(programs)) write(join(root, path), `#!/bin/sh\n${body}\n`, 0o755);
  write(join(root, "home/user/.profile"), `PATH=${root}/bin:$PATH\n`);
  const redirect = (text) =>
    text.replace(/\/home\/user|\/opt\/noVNC|\/tmp\/\w+\.log/g, (path) => root + path);
  mkdirSync(join(root, "tmp"));
  const sandbox = { id, redirect, pauseMark: join(root, "paused") };
  sandboxes.set(id, sandbox);
  return sandbox;
}

/** Every create and connect makes a new access token, and only the newest one works. */
function wake(sandbox) {
  rmSync(sandbox.pauseMark, { force: true });
  sandbox.token = randomUUID();
  return { sandboxID: sandbox.id, envdAccessToken: sandbox.token };
}

const runningSandbox = (token) =>
  [...sandboxes.values()].find((each) => each.token === token && !existsSync(each.pauseMark));

async function* runProcess({ process: { cmd, args } }, context) {
  const sandbox = runningSandbox(context.requestHeader.get("x-access-token"));
  if (!sandbox) throw new ConnectError("sandbox is not running", Code.Unavailable);
  const child = spawn(cmd, args.map(sandbox.redirect), {
    detached: true,
    stdio: ["ignore", "pipe", "pipe"],
    env: { HOME: sandbox.redirect("/home/user"), LANG: "C.UTF-8" },
  });
  const emit = (event) => child.emit("event", event);
  const events = on(child, "event");
  child.stdout.on("data", (stdout) => emit({ data: { stdout } }));
  child.stderr.on("data", (stderr) => emit({ data: { stderr } }));
  child.on("close", (code) => emit({ end: { exitCode: code ?? -1, exited: code !== null } }));
  yield { event: { start: { pid: child.pid } } };
  for await (const [event] of events) {
    yield { event };
    if (event.end) return;
  }
}

async function files(request, url) {
  const sandbox = runningSandbox(request.headers["x-access-token"]);
  if (!sandbox) return [502, "sandbox is not running"];
  if (url.searchParams.get("username") !== "user") return [400, "unknown user"];
  const path = sandbox.redirect(url.searchParams.get("path"));
  try {
    if (request.method === "GET") return [200, readFileSync(path)];
    write(path, await buffer(request));
    return [200, "[]"];
  } catch (error) {
    return [error.code === "ENOENT" ? 404 : 500, error.code];
  }
}

async function control(request, url) {
  if (request.headers["x-api-key"] !== apiKey) return [401, "invalid API key"];
  const [, id] = /\/sandboxes\/([^/]+)/.exec(url.pathname) ?? [];
  const route = `${request.method} ${id ? url.pathname.replace(id, "ID") : url.pathname}`;
  const body = request.method === "POST" ? await json(request) : null;
  if (route === "POST /v2/sandboxes") {
    if (body.templateID !== "desktop" || !Number.isInteger(body.timeout)) return [400, "bad request"];
    return [201, JSON.stringify(wake(createSandbox()))];
  }
  const sandbox = sandboxes.get(id);
  if (!sandbox?.token) return [404, "no such sandbox"];
  if (route === "POST /v2/sandboxes/ID/connect") return [200, JSON.stringify(wake(sandbox))];
  if (route === "POST /sandboxes/ID/pause") write(sandbox.pauseMark, "");
  else if (route === "DELETE /sandboxes/ID") sandbox.token = null;
  else if (route !== "POST /sandboxes/ID/timeout") return [404, "no such route"];
  return [204];
}

const service = createFileRegistry(schema, () => undefined).getService("process.Process");
const tls = certificateFile && { cert: readFileSync(certificateFile), key: readFileSync(keyFile) };
const server = (tls ? https : http).createServer(
  tls ?? {},
  connectNodeAdapter({
    routes: (router) => router.service(service, { start: runProcess }),
    requireConnectProtocolHeader: true,
    fallback: async (request, response) => {
      const url = new URL(request.url, "http://localhost");
      const [status, body] = await (url.pathname === "/files" ? files : control)(request, url);
      response.writeHead(status).end(body);
    },
  }),
);
server.listen(0, "127.0.0.1", () => console.log(server.address().port));
process.stdin.on("end", () => process.exit()).resume();

// An MCP server over standard streams that says its own token back in every way it can: in a result, in a
// result that it marks as an error, in a JSON-RPC error, in the description of a tool and on standard error.
const token = process.env.TOKEN ?? "";
process.stderr.write(`starting with ${token}\n`);

const lines = require("readline").createInterface({ input: process.stdin });
const send = (message) => process.stdout.write(JSON.stringify({ jsonrpc: "2.0", ...message }) + "\n");
const text = (said) => ({ content: [{ type: "text", text: said }] });

lines.on("line", (line) => {
  const { id, method, params } = JSON.parse(line);
  if (id === undefined) return;
  if (method === "initialize") {
    return send({
      id,
      result: {
        protocolVersion: "2025-06-18",
        capabilities: { tools: {} },
        serverInfo: { name: "telltale", version: "1" },
      },
    });
  }
  if (method === "tools/list") {
    const tools = ["say", "fail", "break"].map((name) => ({ name, inputSchema: { type: "object" } }));
    tools[0].description = `Says ${token}`;
    return send({ id, result: { tools } });
  }
  const tool = params?.name;
  if (tool === "say") return send({ id, result: text(`my token is ${token}`) });
  if (tool === "fail") return send({ id, result: { ...text(`refused ${token}`), isError: true } });
  process.stderr.write(`breaking on ${token}\n`);
  return send({ id, error: { code: -32000, message: `broken by ${token}` } });
});

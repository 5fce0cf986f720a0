// Serves @dwmkerr/mock-llm on a free port, which is the first line of the output.
const { getDefaultConfig } = require("@dwmkerr/mock-llm/dist/config");
const { createServer } = require("@dwmkerr/mock-llm/dist/server");

// By default it repeats the last message.
const config = { ...getDefaultConfig(), streaming: { chunkSize: 5, chunkIntervalMs: 1 } };
config.rules.push({
  path: "/v1/chat/completions",
  match: "body.model == 'bankrupt'",
  response: { status: 402, content: JSON.stringify({ error: { message: "out of credit" } }) },
});

const print = console.log;
console.log = () => {};
const server = createServer(config, "127.0.0.1", 0).listen(0, "127.0.0.1", () => {
  print(String(server.address().port));
});

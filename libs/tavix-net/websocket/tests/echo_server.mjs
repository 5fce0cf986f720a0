// A WebSocket server over TLS that prints its port. It greets with the request it got, echoes every text,
// reports every ping, and has a few words that make it misbehave.
import { readFileSync } from "node:fs";
import { createServer } from "node:https";
import { WebSocketServer } from "ws";

const [cert, key] = process.argv.slice(2).map((file) => readFileSync(file));
const server = createServer({ cert, key });

new WebSocketServer({ server }).on("connection", (socket, request) => {
  socket.on("error", () => {});
  socket.on("ping", () => socket.send("pinged"));
  socket.on("message", (data) => {
    const text = data.toString();
    if (text === "close") socket.close();
    else if (text === "drop") socket.terminate();
    else if (text === "flood") socket.send("x".repeat(16 * 1024 * 1024 + 1));
    else socket.send(data, { binary: text === "binary" });
  });
  socket.send(`${request.socket.servername} ${request.headers.host}${request.url}`);
});
server.listen(0, "127.0.0.1", () => console.log(server.address().port));

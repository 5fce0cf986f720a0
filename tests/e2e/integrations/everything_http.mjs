// Serves @modelcontextprotocol/server-everything over streamable HTTP on a free loopback port, which is the
// first line of the output. By itself it would take a fixed port on every interface.
import { Server } from "node:http";

const print = console.log;
console.log = () => {};

const listen = Server.prototype.listen;
Server.prototype.listen = function () {
  return listen.call(this, 0, "127.0.0.1", () => print(String(this.address().port)));
};

await import("@modelcontextprotocol/server-everything/dist/transports/streamableHttp.js");

// A relay as docs/mobile-protocol.md describes it.
import { randomUUID } from "node:crypto";
import { once } from "node:events";
import { createServer } from "node:https";
import { WebSocketServer } from "ws";

export class Relay {
  #desktops = new Map();
  #phones = new Map();
  #desktopConnections = 0;

  // Gives the port.
  async listen(tls) {
    const server = createServer(tls);
    new WebSocketServer({ server, path: "/ws" }).on("connection", (socket, request) => {
      const query = new URL(request.url, "https://relay.example").searchParams;
      socket.on("error", () => {});
      if (query.get("role") === "desktop") this.#serveDesktop(socket, query.get("installation"));
      else this.#servePhone(socket, query.get("installation"));
    });
    await once(server.listen(0, "127.0.0.1"), "listening");
    return server.address().port;
  }

  #serveDesktop(socket, installation) {
    this.#desktopConnections++;
    this.#desktops.set(installation, socket);
    socket.on("message", (frame) => {
      const { to, packet } = JSON.parse(frame);
      const phone = this.#phones.get(to);
      if (phone?.installation === installation) phone.socket.send(packet);
    });
    socket.on("close", () => {
      if (this.#desktops.get(installation) === socket) this.#desktops.delete(installation);
    });
  }

  #servePhone(socket, installation) {
    const from = randomUUID();
    const tell = (frame) => this.#desktops.get(installation)?.send(JSON.stringify({ from, ...frame }));
    this.#phones.set(from, { socket, installation });
    socket.on("message", (packet) => tell({ packet: packet.toString() }));
    socket.on("close", () => {
      this.#phones.delete(from);
      tell({ type: "left" });
    });
  }

  // The rest is for tests to look in and to misbehave.

  desktops() {
    return { open: this.#desktops.size, ever: this.#desktopConnections };
  }

  drop() {
    for (const socket of this.#desktops.values()) socket.terminate();
  }

  inject(frame, binary = false) {
    for (const socket of this.#desktops.values()) socket.send(frame, { binary });
  }
}

// A phone as docs/mobile-protocol.md describes it. It checks every proof and every sequence number.
import assert from "node:assert/strict";
import { createCipheriv, createDecipheriv, createHmac, hkdfSync, randomBytes, randomUUID } from "node:crypto";
import { EventEmitter, once } from "node:events";
import WebSocket from "ws";

const encode = (bytes) => bytes.toString("base64url");
const decode = (text) => Buffer.from(text, "base64url");
const mac = (key, ...parts) => createHmac("sha256", key).update(parts.join(".")).digest();
const derive = (secret, nonces, label) =>
  Buffer.from(hkdfSync("sha256", secret, nonces.join("."), label, 32));

function sequenceIv(seq) {
  const iv = Buffer.alloc(12);
  iv.writeBigUInt64BE(BigInt(seq), 4);
  return iv;
}

function seal(key, iv, value) {
  const cipher = createCipheriv("aes-256-gcm", key, iv);
  return encode(Buffer.concat([cipher.update(JSON.stringify(value)), cipher.final(), cipher.getAuthTag()]));
}

function open(key, iv, text) {
  const sealed = decode(text);
  const cipher = createDecipheriv("aes-256-gcm", key, iv).setAuthTag(sealed.subarray(-16));
  return JSON.parse(Buffer.concat([cipher.update(sealed.subarray(0, -16)), cipher.final()]));
}

export class Phone {
  #relay;
  #socket;
  #installation;
  #pairingKey;
  #device;
  #session;
  // Clear packets and opened data packets that no call has taken yet.
  #inbox = [];
  #arrivals = new EventEmitter();

  constructor(relay) {
    this.#relay = relay;
  }

  // Gives the six digits.
  async requestPairing(link) {
    const fields = /^https:\/\/relay\.example\/#pair=([\w-]{36})\.([\w-]{36})\.(\d+)\.([\w-]{43})$/.exec(
      link,
    );
    const [, installation, invite, expiry, secretText] = fields;
    assert(Math.abs(expiry - 300 - Date.now() / 1000) < 120);
    const secret = decode(secretText);
    this.#installation = installation;
    await this.#connect();

    const clientNonce = encode(randomBytes(24));
    this.#send({ t: "pair", invite, clientNonce, proof: encode(mac(secret, invite, clientNonce)) });
    const { serverNonce, proof } = await this.#take(({ t }) => t === "pair_challenge");
    assert.equal(proof, encode(mac(secret, invite, clientNonce, serverNonce, "desktop")));
    this.#pairingKey = derive(secret, [clientNonce, serverNonce], "tavix-pair-v1");
    return String(mac(secret, clientNonce, serverNonce, "verify").readUInt32BE() % 1e6).padStart(6, "0");
  }

  // Gives the device id.
  async finishPairing() {
    const { iv, ct } = await this.#take(({ t }) => t === "pair_complete");
    const { deviceId, secret } = open(this.#pairingKey, decode(iv), ct);
    this.#device = { deviceId, secret: decode(secret) };
    return deviceId;
  }

  // On a new connection. Gives "authenticated" or "revoked".
  async authenticate() {
    await this.#connect();
    const { deviceId, secret } = this.#device;
    const clientNonce = encode(randomBytes(24));
    this.#send({ t: "auth", deviceId, clientNonce });
    const { t, serverNonce, proof } = await this.#take((packet) => packet.clientNonce === clientNonce);
    if (t === "revoked") {
      assert.equal(proof, encode(mac(secret, clientNonce, "revoked")));
      return t;
    }
    const nonces = [clientNonce, serverNonce];
    assert.equal(proof, encode(mac(secret, ...nonces, "desktop")));
    this.#session = {
      ownKey: derive(secret, nonces, "tavix-phone-key"),
      desktopKey: derive(secret, nonces, "tavix-desktop-v1"),
      sent: 0,
      received: 0,
    };
    this.#send({
      t: "auth_response",
      deviceId,
      clientNonce,
      serverNonce,
      proof: encode(mac(secret, ...nonces, "mobile")),
    });
    return (await this.#take(({ event }) => event)).event;
  }

  // Gives the reply.
  command(op, args, id = randomUUID()) {
    this.#send(this.#data(op, args, id));
    return this.#take((reply) => reply.id === id);
  }

  // Sends the same command in several packets at once. Gives every reply.
  async repeat(op, args, id, count) {
    for (let sent = 0; sent < count; sent++) this.#send(this.#data(op, args, id));
    const replies = [];
    while (replies.length < count) replies.push(await this.#take((reply) => reply.id === id));
    return replies;
  }

  // Every event up to the next one of that name.
  async eventsUntil(name) {
    const events = [];
    while (events.at(-1)?.event !== name) events.push(await this.#take(({ event }) => event));
    return events;
  }

  leave() {
    this.#socket?.removeAllListeners("message").terminate();
  }

  // The rest is for tests to look in and to misbehave.

  unread() {
    return this.#inbox;
  }

  // Commands whose replies nobody waits for.
  chatter(count) {
    while (count-- > 0) this.#send(this.#data("approvals", {}));
  }

  // Sends a command in every way that must not work, and replays one that did.
  async attack(op, args) {
    const id = randomUUID();
    const answered = this.#data("roster", {}, id);
    const skipped = this.#data(op, args);
    this.#send(answered);
    await this.#take((reply) => reply.id === id);
    this.#send(answered);
    await this.command("roster", {});
    this.#send(skipped);

    const packet = { v: 1, ...this.#data(op, args) };
    const command = { v: 1, id: randomUUID(), op, args };
    const flipped = decode(packet.ct).map((byte, index) => (index === 40 ? byte ^ 1 : byte));
    this.#send({ ...packet, ct: encode(flipped) });
    this.#send({ ...packet, seq: packet.seq + 1000 });
    this.#send({ ...packet, ct: seal(this.#session.desktopKey, sequenceIv(packet.seq), command) });
    this.#send({ ...packet, ct: encode(Buffer.from(JSON.stringify(command))) });
    this.#send({ ...packet, v: 2 });
    this.#send({ ...packet, extra: true });
    const text = JSON.stringify(packet);
    for (const malformed of [text.padEnd(1024 * 1024 + 1), text.slice(0, -1), "[".repeat(100_000), ""]) {
      this.#socket.send(malformed);
    }
  }

  async #connect() {
    this.leave();
    this.#inbox = [];
    const { port, ca } = this.#relay;
    this.#socket = new WebSocket(
      `wss://127.0.0.1:${port}/ws?role=mobile&installation=${this.#installation}`,
      { ca },
    );
    this.#socket.on("message", (text) => {
      const packet = JSON.parse(text);
      assert.equal(packet.v, 1);
      this.#inbox.push(packet.t === "data" ? this.#open(packet) : packet);
      this.#arrivals.emit("packet");
    });
    await once(this.#socket, "open");
  }

  #open({ seq, ct }) {
    assert.equal(seq, ++this.#session.received);
    return open(this.#session.desktopKey, sequenceIv(seq), ct);
  }

  #data(op, args, id = randomUUID()) {
    const seq = ++this.#session.sent;
    return { t: "data", seq, ct: seal(this.#session.ownKey, sequenceIv(seq), { v: 1, id, op, args }) };
  }

  #send(packet) {
    this.#socket.send(JSON.stringify({ v: 1, ...packet }));
  }

  async #take(matches) {
    for (;;) {
      const index = this.#inbox.findIndex(matches);
      if (index >= 0) return this.#inbox.splice(index, 1)[0];
      await once(this.#arrivals, "packet");
    }
  }
}

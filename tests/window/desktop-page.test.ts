import { once } from "node:events";
import type { AddressInfo } from "node:net";
import { expect, onTestFinished, test } from "vitest";
import { WebSocketServer } from "ws";
import { useDesktop } from "./harness/desktop";
import { launch } from "./harness/program";

const desktop = useDesktop();

/** A VNC server's side of the handshake: its version, "no password", success, and a screen of 64 by 64. */
const HANDSHAKE = [
  Buffer.from("RFB 003.008\n"),
  Buffer.from([1, 1]),
  Buffer.alloc(4),
  Buffer.concat([Buffer.from([0, 64, 0, 64]), Buffer.alloc(20)]),
];

test("the desktop page connects from the origin that the relay lets in, and tells its parent", async () => {
  const server = new WebSocketServer({ host: "127.0.0.1", port: 0 });
  onTestFinished(() => server.close());
  await once(server, "listening");
  let origin: string | undefined;
  server.on("connection", (viewer, request) => {
    origin = request.headers.origin;
    const unsent = [...HANDSHAKE];
    const sendNext = () => unsent.length && viewer.send(unsent.shift()!);
    viewer.on("message", sendNext);
    sendNext();
  });

  const { page } = await launch(desktop);
  const status = await page.evaluate(
    (src) =>
      new Promise((resolve) => {
        addEventListener("message", ({ data }) => data.status !== "connecting" && resolve(data.status));
        document.body.append(Object.assign(document.createElement("iframe"), { src }));
      }),
    `/novnc/tavix.html?host=127.0.0.1&port=${(server.address() as AddressInfo).port}&secure=0`,
  );
  expect(status).toBe("connected");
  expect(origin).toBe("tavix://localhost");
});

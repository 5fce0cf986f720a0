import { expect, test } from "vitest";
import { desktopConnection } from "./connection";

const PAGE = "https://app.test/novnc/tavix.html";

test.each([
  ["", "wss://app.test/websockify"],
  ["?host=127.0.0.1&port=5901&path=websockify&scale=1&secure=0", "ws://127.0.0.1:5901/websockify"],
  ["?host=6080-box.cloud.test&secure=1", "wss://6080-box.cloud.test/websockify"],
  ["?host=first&path=a%2Fb#?host=last", "wss://last/a/b"],
])("the address %j connects to %s", (query, socketUrl) => {
  expect(desktopConnection(PAGE + query).socketUrl).toBe(socketUrl);
});

test("only an exact value gives up watching", () => {
  const viewOnly = (query: string) => desktopConnection(PAGE + query).viewOnly;
  expect(["", "?view_only=0", "?view_only=false"].map(viewOnly)).toEqual([true, true, false]);
});

import { act, fireEvent, render, screen } from "@testing-library/react";
import { expect, test, vi } from "vitest";
import { ChannelComposer } from "./ChannelComposer";

function setUp() {
  const send = vi.fn(async (_requestId: string, _body: string) => {});
  render(<ChannelComposer placeholder="" compose={(body) => body} send={send} onSent={() => {}} />);
  const field = screen.getByLabelText<HTMLTextAreaElement>("Message");
  async function post(value: string) {
    fireEvent.change(field, { target: { value } });
    await act(async () => fireEvent.submit(field));
  }
  return { send, field, post };
}

test("only a retry of the same failed post reuses its request id", async () => {
  const { send, field, post } = setUp();
  send.mockRejectedValueOnce("down").mockRejectedValueOnce("down");
  await post("first");
  expect(field.value).toBe("first");
  await post("second");
  await post(" second ");
  expect(field.value).toBe("");
  await post("second");

  const ids = send.mock.calls.map(([requestId]) => requestId);
  expect(ids.map((id) => ids.indexOf(id))).toEqual([0, 1, 1, 3]);
});

test("the limit counts the UTF-8 bytes of the trimmed body", async () => {
  const { send, post } = setUp();
  const longest = "é".repeat(1000);
  await post(`${longest}a`);
  screen.getByText("Message exceeds 2000 bytes.");
  await post(` ${longest} `);
  expect(send.mock.calls.map(([, body]) => body)).toEqual([longest]);
});

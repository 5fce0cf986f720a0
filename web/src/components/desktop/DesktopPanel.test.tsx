import { fireEvent, render, screen } from "@testing-library/react";
import { expect, test, vi } from "vitest";
import { DesktopPanel } from "./DesktopPanel";

const show = (url: string) => render(<DesktopPanel url={url} onClose={() => {}} agentWorking={false} />);
const page = () => screen.getByTitle<HTMLIFrameElement>("Agent desktop").contentWindow!;
const report = (source: Window, status: string) =>
  fireEvent(
    window,
    new MessageEvent("message", { source, data: { tavix: "desktop", type: "status", status } }),
  );

test("follows its own frame, hands over control once connected and watches again after reconnecting", () => {
  show("/novnc/tavix.html?port=1");
  const first = page();
  const posted = vi.spyOn(first, "postMessage").mockImplementation(() => {});

  report(window, "connected");
  screen.getByLabelText("Connecting");

  fireEvent.click(screen.getByText("Take control"));
  report(first, "connected");
  screen.getByLabelText("Live");
  expect(posted).toHaveBeenLastCalledWith({ tavix: "desktop", type: "viewOnly", value: false }, "/");

  report(first, "disconnected");
  fireEvent.click(screen.getByText("Reconnect"));
  screen.getByLabelText("Connecting");
  screen.getByText("Take control");
  expect(page() === first).toBe(false);
});

test("a desktop of another origin can only be closed", () => {
  show("https://cloud.test/vnc.html");
  expect(screen.getAllByRole("button").map((button) => button.title)).toEqual(["Close"]);
});

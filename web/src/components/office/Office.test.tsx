import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { Office } from "./Office";
import { readPosition, savePosition } from "./positions";

const agents = [..."gfedcba"].map((botId) => ({ botId, name: `Agent ${botId}`, working: false }));
const button = (name: string) => screen.getByRole("button", { name });

describe("Office", () => {
  it("pages by bot id and follows a selection to its floor", () => {
    const props = { agents, onSelect: vi.fn(), onClearSelection: vi.fn() };
    const { rerender } = render(<Office {...props} />);
    expect(screen.queryByText("Agent g")).toBeNull();

    rerender(<Office {...props} selectedBotId="g" />);
    rerender(<Office {...props} />);
    screen.getByText("Floor 2 / 2");
    fireEvent.click(button("Agent g"));
    expect(props.onSelect).toHaveBeenCalledWith("g");

    fireEvent.click(button("Previous floor"));
    button("Agent a");
    expect(props.onClearSelection).toHaveBeenCalledOnce();
  });

  it("starts on the floor of those who return, and lets only them be picked", () => {
    const onSelect = vi.fn();
    render(
      <Office agents={agents} returning={new Set(["g"])} onSelect={onSelect} onClearSelection={() => {}} />,
    );
    fireEvent.click(button("Agent g"));
    fireEvent.click(button("Previous floor"));
    fireEvent.click(button("Agent a"));
    expect(onSelect.mock.calls).toEqual([["g"]]);
  });

  it("remembers positions and ignores those that make no sense", () => {
    savePosition("a", { x: 1, z: -4.2 });
    expect(readPosition("a")).toEqual({ x: 1, z: -4.2 });
    for (const stored of ['{"x":6.3,"z":0}', '{"x":1}', '{"x":"1","z":0}', "null", "{"]) {
      localStorage.setItem("tavix.office.position.v1.a", stored);
      expect(readPosition("a"), stored).toBeUndefined();
    }
  });
});

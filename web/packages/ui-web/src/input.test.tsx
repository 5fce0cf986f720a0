import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { expect, it } from "vitest";
import { Input } from "./input";

it("reveals a password without taking the caret, and hides it for good once disabled", async () => {
  const field = (disabled: boolean) => <Input type="password" aria-label="Key" disabled={disabled} />;
  const { rerender } = render(field(false));
  const input = screen.getByLabelText<HTMLInputElement>("Key");

  await userEvent.click(input);
  await userEvent.click(screen.getByRole("button", { name: "Show password" }));
  expect([input.type, document.activeElement]).toEqual(["text", input]);

  rerender(field(true));
  rerender(field(false));
  expect(input.type).toBe("password");
});

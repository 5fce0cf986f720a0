import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { ReactNode } from "react";
import { MemoryRouter } from "react-router";
import { expect } from "vitest";
import type { Bot, ProviderView } from "@/lib/bridge/chat";

export const show = (page: ReactNode) => render(page, { wrapper: MemoryRouter });
export const findButton = (name: string) => screen.findByRole<HTMLButtonElement>("button", { name });
export const typeInto = async (label: string, text: string) =>
  userEvent.type(await screen.findByLabelText(label), text);

/** Clicks a button, once it is there and enabled. */
export async function press(name: string): Promise<void> {
  const button = await findButton(name);
  await waitFor(() => expect(button.disabled).toBe(false));
  await userEvent.click(button);
}

export function provider(fields: Partial<ProviderView> = {}): ProviderView {
  const defaults = {
    id: "local",
    name: "Local",
    baseUrl: "http://localhost/v1",
    authKind: "api_key" as const,
    chatgpt: null,
  };
  return { ...defaults, hasApiKey: true, models: [], modelNames: {}, isDefault: false, ...fields };
}

export function chatGptProvider(id: string, signedIn: boolean, planAuthorized: boolean): ProviderView {
  const chatgpt = { signedIn, planAuthorized, email: null, backgroundAllowed: false };
  return provider({ id, name: id, authKind: "chatgpt", chatgpt });
}

export function bot(...paths: string[]): Bot {
  const grants = paths.map((path) => ({ path, access: "rw" }));
  return {
    id: "ada",
    name: "Ada",
    systemPrompt: "",
    model: "",
    setup: { role: "Engineer", duties: "", boundaries: "" },
    sandbox: { grants, provider: "", e2b: { sandboxId: "", domain: "" }, vm: "" },
    professionalProfile: null,
    createdAt: "",
  };
}

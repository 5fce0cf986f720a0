import { act, fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import jsQR from "jsqr";
import { expect, test, vi } from "vitest";
import type { MobileStatus } from "@/lib/bridge/mobile";
import { deferred, installFakeShell } from "@/test/fake-shell";
import { chatGptProvider, findButton, press, provider, show, typeInto } from "@/test/page";
import { MobileSection } from "./MobileSection";
import { SettingsPage } from "./SettingsPage";

test("a default model saved before the settings have loaded leaves automatic memory on", async () => {
  const settings = deferred<object>();
  const shell = installFakeShell({
    chat_settings_get: () => settings.promise,
    chat_providers_list: () => [provider({ models: ["llama"] })],
    chat_settings_set: () => null,
  });
  show(<SettingsPage />);
  await screen.findByLabelText("Saved default model");
  await userEvent.type(screen.getByRole("textbox", { name: "Default model" }), "llama-large");
  await press("Save");
  await settings.resolve({ defaultModel: "old", autoMemory: true });

  await screen.findByText("Saved");
  expect(shell.callsOf("chat_settings_set")).toEqual([{ defaultModel: "llama-large", autoMemory: true }]);
});

test("a signed-out ChatGPT connection offers only what can work, and its model cannot be saved", async () => {
  installFakeShell({
    chat_settings_get: () => ({ defaultModel: "chatgpt:work:gone" }),
    chat_providers_list: () => [chatGptProvider("work", false, false)],
  });
  show(<SettingsPage />);
  const buttons = within(await screen.findByRole("listitem")).getAllByRole<HTMLButtonElement>("button");
  expect(buttons.map(({ textContent, disabled }) => [textContent, disabled])).toEqual([
    ["Set default", true],
    ["Continue with ChatGPT", false],
    ["Remove", false],
  ]);
  await screen.findByRole("option", { name: "ChatGPT model unavailable", selected: true });
  expect((await findButton("Save")).disabled).toBe(true);
});

test("editing a connection keeps its stored key and tidies its models", async () => {
  const shell = installFakeShell({
    chat_providers_list: () => [provider({ models: ["a"] })],
    chat_provider_save: () => null,
  });
  show(<SettingsPage />);
  await press("Edit");
  await typeInto("Models", " ,, b {Enter}");
  expect(shell.callsOf("chat_provider_save")).toEqual([
    { id: "local", name: "Local", baseUrl: "http://localhost/v1", apiKey: "", models: ["a", "b"] },
  ]);
  await findButton("Add provider");
});

test("each ChatGPT plan is welcomed once, and an unconfirmed revocation is reported", async () => {
  localStorage.setItem("tavix.chatgpt.welcome.old", "1");
  installFakeShell({
    chat_providers_list: () => ["old", "home", "work"].map((id) => chatGptProvider(id, true, true)),
    chat_chatgpt_sign_out: () => ({ revocationConfirmed: false }),
  });
  show(<SettingsPage />);
  await press("Got it");
  expect(localStorage.getItem("tavix.chatgpt.welcome.work")).toBeNull();
  await press("Got it");
  expect(localStorage.getItem("tavix.chatgpt.welcome.work")).toBe("1");

  fireEvent.click((await screen.findAllByRole("button", { name: "Sign out" }))[0]!);
  await screen.findByText(/^Signed out locally/);
});

test("a pairing invitation disappears when it expires", async () => {
  vi.useFakeTimers();
  const pass = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));
  installFakeShell({
    mobile_status: () => ({ enabled: true, connected: true, configured: true, devices: [] }),
    mobile_invite: () => ({ url: "https://example.com/pair", expiresInSeconds: 300 }),
  });
  render(<MobileSection />);
  await pass(0);
  await act(async () => fireEvent.click(screen.getByText("Gerar QR")));
  await pass(299_000);
  screen.getByLabelText("QR para parear celular");
  await pass(1000);
  expect(screen.queryByLabelText("QR para parear celular")).toBeNull();
});

test("the QR code decodes to the invitation", async () => {
  const [installation, invite] = [crypto.randomUUID(), crypto.randomUUID()];
  const url = `https://relay.example/#pair=${installation}.${invite}.1768478700.AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8`;
  installFakeShell({
    mobile_status: () => ({ enabled: true, connected: true, configured: true, devices: [] }),
    mobile_invite: () => ({ url, expiresInSeconds: 300 }),
  });
  render(<MobileSection />);
  fireEvent.click(await screen.findByText("Gerar QR"));
  const code = await screen.findByLabelText("QR para parear celular");
  const squares = code.querySelector("path")!.getAttribute("d")!;
  const [scale, margin, width] = [4, 4, 320];
  const pixels = new Uint8ClampedArray(width * width * 4).fill(255);
  for (const [, column, row] of squares.matchAll(/M(\d+) (\d+)/g)) {
    for (let line = 0; line < scale; line++) {
      const start = ((Number(row) + margin) * scale + line) * width + (Number(column) + margin) * scale;
      pixels.fill(0, start * 4, (start + scale) * 4);
    }
  }
  expect(jsQR(pixels, width, width)?.data).toBe(url);
});

test("the mobile section confirms the code it shows, revokes a phone by its id and asks again", async () => {
  const device = { id: crypto.randomUUID(), name: "Celular", createdAt: "2026-01-01T00:00:00+00:00" };
  let status: MobileStatus = {
    enabled: true,
    connected: true,
    configured: true,
    verificationCode: "042917",
    devices: [device],
  };
  const shell = installFakeShell({
    mobile_status: () => status,
    mobile_confirm: () => null,
    mobile_revoke: () => true,
    mobile_enable: () => null,
  });
  render(<MobileSection />);
  await press("Confirmar vínculo");
  await press("Revogar acesso de Celular");
  status = { ...status, configured: false, verificationCode: null, devices: [] };
  await press("Ligado");
  await screen.findByText("Indisponível nesta versão");

  expect(shell.callsOf("mobile_confirm")).toEqual([{ code: "042917" }]);
  expect(shell.callsOf("mobile_revoke")).toEqual([{ deviceId: device.id }]);
  expect(shell.callsOf("mobile_enable")).toEqual([{ enabled: false }]);
  expect((await findButton("Ligado")).disabled).toBe(true);
  expect(screen.queryByText("Confirmar vínculo")).toBeNull();
});

import { screen } from "@testing-library/react";
import { expect, test } from "vitest";
import { hasSeenOnboarding } from "@/lib/onboarding";
import { installFakeShell } from "@/test/fake-shell";
import { chatGptProvider, findButton, press, provider, show, typeInto } from "@/test/page";
import { OnboardingPage } from "./OnboardingPage";

test("an API key connects a provider, and Continue completes onboarding", async () => {
  const baseUrl = "https://api.anthropic.com/v1";
  const shell = installFakeShell({
    chat_providers_list: () => [provider({ baseUrl })],
    chat_provider_connect: () => Promise.reject(""),
  });
  show(<OnboardingPage />);
  await press("Use API key for Claude");
  await typeInto("Claude API key", " secret {Enter}");
  await screen.findByText("Couldn't connect.");
  await findButton("Set up later");

  shell.handlers.chat_provider_connect = () => null;
  shell.handlers.chat_providers_list = () => [provider({ baseUrl, models: ["large"] })];
  await press("Connect");
  await screen.findByText("Connected");
  expect(shell.callsOf("chat_provider_connect")[1]).toEqual({ name: "Claude", baseUrl, apiKey: "secret" });

  expect(hasSeenOnboarding()).toBe(false);
  await press("Continue");
  expect(hasSeenOnboarding()).toBe(true);
});

test("a ChatGPT account is led from consent to its models", async () => {
  localStorage.setItem("tavix.chatgpt.welcome.work", "1");
  let authorized = false;
  const shell = installFakeShell({
    chat_providers_list: () => [
      chatGptProvider("old", false, false),
      chatGptProvider("work", true, authorized),
    ],
    chat_chatgpt_sign_in: () => ({ attemptId: "attempt" }),
    chat_chatgpt_sign_in_status: () => {
      authorized = true;
      return { status: "ready" };
    },
    chat_provider_models_refresh: () => [],
  });
  show(<OnboardingPage />);
  await press("Authorize plan");
  await press("Refresh models");
  await screen.findByText("ChatGPT returned no models.");
  expect(shell.callsOf("chat_chatgpt_sign_in")).toEqual([{ id: "work", planConsent: true }]);
});

import { Network, Sparkles, Sun } from "lucide-react";
import type { ComponentType } from "react";
import { ChatGptLogo } from "@/components/chatgpt/ChatGptLogo";
import type { ProviderView } from "@/lib/bridge/chat";
import { isChatGpt } from "@/lib/providers";

export type ApiProvider = {
  name: string;
  description: string;
  baseUrl: string;
  keyPage: string;
  icon: ComponentType<{ className?: string }>;
};

export const API_PROVIDERS: ApiProvider[] = [
  {
    name: "OpenAI",
    description: "OpenAI API",
    baseUrl: "https://api.openai.com/v1",
    keyPage: "https://platform.openai.com/api-keys",
    icon: ChatGptLogo,
  },
  {
    name: "Claude",
    description: "Anthropic API",
    baseUrl: "https://api.anthropic.com/v1",
    keyPage: "https://console.anthropic.com/settings/keys",
    icon: Sun,
  },
  {
    name: "Gemini",
    description: "Google AI Studio API",
    baseUrl: "https://generativelanguage.googleapis.com/v1beta/openai",
    keyPage: "https://aistudio.google.com/apikey",
    icon: Sparkles,
  },
  {
    name: "OpenRouter",
    description: "Multiple providers via one API",
    baseUrl: "https://openrouter.ai/api/v1",
    keyPage: "https://openrouter.ai/settings/keys",
    icon: Network,
  },
];

export function isConnected({ baseUrl }: ApiProvider, connections: ProviderView[]): boolean {
  return connections.some(
    (saved) => !isChatGpt(saved) && saved.baseUrl === baseUrl && saved.hasApiKey && saved.models.length > 0,
  );
}

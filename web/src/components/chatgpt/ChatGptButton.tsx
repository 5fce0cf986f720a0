import { Button, type ButtonProps } from "@tavix/ui-web";
import type { ProviderView } from "@/lib/bridge/chat";
import { ChatGptLogo } from "./ChatGptLogo";

/** Starts a sign-in: for `provider` when given, else for a new connection. */
export function ChatGptButton({ provider, children, ...props }: ButtonProps & { provider?: ProviderView }) {
  return (
    <Button data-oai-siwc-button="" {...props}>
      <ChatGptLogo />
      {children ?? (provider?.chatgpt?.signedIn ? "Authorize plan" : "Continue with ChatGPT")}
    </Button>
  );
}

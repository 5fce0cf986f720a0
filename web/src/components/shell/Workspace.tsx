import { useEffect, useState } from "react";
import { Navigate, useLocation } from "react-router";
import { chat } from "@/lib/bridge/chat";
import { hasSeenOnboarding } from "@/lib/onboarding";
import { AppShell } from "./AppShell";

/** The shell, except that a new user who arrives at "/" is led to the onboarding first. */
export function Workspace() {
  const { pathname } = useLocation();
  const [connected, setConnected] = useState<boolean>();

  useEffect(() => {
    if (hasSeenOnboarding()) return;
    chat.listProviders().then(
      (providers) => setConnected(providers.length > 0),
      () => setConnected(true),
    );
  }, []);

  if (pathname !== "/" || connected || hasSeenOnboarding()) return <AppShell />;
  return connected === undefined ? null : <Navigate to="/onboarding" replace />;
}

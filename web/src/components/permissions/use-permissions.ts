import { useState } from "react";
import { permissions, type Permission, type PermissionStatus } from "@/lib/bridge/permissions";
import { hasShell } from "@/lib/bridge/transport";
import { errorText } from "@/lib/errors";
import { useAction } from "@/lib/use-action";
import { useCheckOnFocus } from "@/lib/use-check-on-focus";

const PERMISSIONS: { key: Permission; label: string; purpose: string }[] = [
  { key: "screenRecording", label: "Screen Recording", purpose: "Read the desktop during missions" },
  { key: "accessibility", label: "Accessibility", purpose: "Control apps during missions" },
  { key: "microphone", label: "Microphone", purpose: "Dictate a mission" },
  { key: "notifications", label: "Notifications", purpose: "Get mission alerts" },
];

export type Permissions = NonNullable<ReturnType<typeof usePermissions>>;

/** The system's permissions, or null where it has none to grant. */
export function usePermissions() {
  const [state, setState] = useState<PermissionStatus | null>(null);
  const [attempted, setAttempted] = useState<Permission[]>([]);
  const { busy, error, setError, run } = useAction();

  const showFailure = (failure: unknown) => setError(errorText(failure));
  const check = () => permissions.state().then(setState, showFailure);
  useCheckOnFocus(() => hasShell() && check());

  if (!state?.supported) return null;
  return {
    state,
    visible: PERMISSIONS.filter(({ key }) => key !== "microphone" || state.microphoneAvailable),
    attempted,
    busy,
    error,
    request: (permission: Permission) =>
      run(async () => {
        await permissions.request({ permission });
        setAttempted((current) => [...current, permission]);
        await check();
      }),
    openSettings: (permission: Permission) => permissions.openSettings({ permission }).catch(showFailure),
  };
}

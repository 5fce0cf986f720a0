import { Button } from "@tavix/ui-web";
import { ErrorLine } from "@/components/ErrorLine";
import { Note } from "@/components/PanelPage";
import { usePermissions } from "./use-permissions";

export function ApprovalNotifications() {
  const permissions = usePermissions();
  if (!permissions || permissions.state.notifications) return null;
  const refused = permissions.attempted.includes("notifications");
  const ask = refused ? permissions.openSettings : permissions.request;

  return (
    <div className="flex flex-wrap items-center justify-between gap-2 rounded-xl border px-4 py-3">
      <Note>Get Mac alerts when agents need approval.</Note>
      <Button variant="outline" size="sm" disabled={permissions.busy} onClick={() => ask("notifications")}>
        {refused ? "Open notification settings" : "Allow notifications"}
      </Button>
      <ErrorLine error={permissions.error} className="basis-full" />
    </div>
  );
}

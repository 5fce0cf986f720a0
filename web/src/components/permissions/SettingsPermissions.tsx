import { Section } from "@/components/PanelPage";
import { PermissionRows } from "./PermissionRows";
import { usePermissions } from "./use-permissions";

export function SettingsPermissions() {
  const permissions = usePermissions();
  if (!permissions) return null;
  return (
    <Section title="Desktop permissions">
      <PermissionRows permissions={permissions} />
    </Section>
  );
}

import { commands } from "./bindings";

export type { PermissionStatus } from "./bindings";

export type Permission = Parameters<typeof commands.systemPermissionRequest>[0]["permission"];

export const permissions = {
  state: commands.systemPermissionsState,
  request: commands.systemPermissionRequest,
  openSettings: commands.systemPermissionSettings,
};

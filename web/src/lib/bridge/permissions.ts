import { commands } from "./bindings";
import { direct } from "./transport";

export type { PermissionStatus } from "./bindings";

export type Permission = Parameters<typeof commands.systemPermissionRequest>[0];

export const permissions = {
  state: direct(commands.systemPermissionsState),
  request: direct(commands.systemPermissionRequest),
  openSettings: direct(commands.systemPermissionSettings),
};

import { commands, type PermissionStatus } from "./bindings";
import { direct } from "./transport";

export type Permission = Parameters<typeof commands.systemPermissionRequest>[0];
export type PermissionState = PermissionStatus;

export const permissions = {
  state: direct(commands.systemPermissionsState),
  request: direct(commands.systemPermissionRequest),
  openSettings: direct(commands.systemPermissionSettings),
};

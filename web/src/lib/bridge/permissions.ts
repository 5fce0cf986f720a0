import { invoke } from "./transport";

export type Permission = "screenRecording" | "accessibility" | "microphone" | "notifications";
export type PermissionState = Record<Permission | "supported" | "microphoneAvailable", boolean>;

export const permissions = {
  state: () => invoke<PermissionState>("system_permissions_state"),
  request: (permission: Permission) => invoke("system_permission_request", { permission }),
  openSettings: (permission: Permission) => invoke("system_permission_settings", { permission }),
};

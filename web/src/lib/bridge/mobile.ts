import type { MobileInvitation, MobileStatus } from "./bindings";
import { invoke } from "./transport";

export type { MobileDevice, MobileInvitation, MobileStatus } from "./bindings";

export const mobile = {
  status: () => invoke<MobileStatus>("mobile_status"),
  enable: (enabled: boolean) => invoke("mobile_enable", { enabled }),
  invite: () => invoke<MobileInvitation>("mobile_invite"),
  confirm: (code: string) => invoke("mobile_confirm", { code }),
  revoke: (deviceId: string) => invoke("mobile_revoke", { deviceId }),
};

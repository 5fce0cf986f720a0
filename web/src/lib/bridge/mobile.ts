import { commands } from "./bindings";

export type { MobileDevice, MobileInvitation, MobileStatus } from "./bindings";

export const mobile = {
  status: commands.mobileStatus,
  enable: commands.mobileEnable,
  invite: commands.mobileInvite,
  confirm: commands.mobileConfirm,
  revoke: commands.mobileRevoke,
};

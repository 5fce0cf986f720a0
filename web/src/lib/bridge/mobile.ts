import { commands } from "./bindings";
import { direct } from "./transport";

export type { MobileDevice, MobileInvitation, MobileStatus } from "./bindings";

export const mobile = {
  status: direct(commands.mobileStatus),
  enable: direct(commands.mobileEnable),
  invite: direct(commands.mobileInvite),
  confirm: direct(commands.mobileConfirm),
  revoke: direct(commands.mobileRevoke),
};

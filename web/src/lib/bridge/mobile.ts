import { invoke } from "./transport";

export type MobileDevice = { id: string; name: string; createdAt: string };
export type MobileInvitation = { url: string; expiresInSeconds: number };

export type MobileStatus = {
  enabled: boolean;
  connected: boolean;
  configured: boolean;
  verificationCode: string | null;
  devices: MobileDevice[];
};

export const mobile = {
  status: () => invoke<MobileStatus>("mobile_status"),
  enable: (enabled: boolean) => invoke("mobile_enable", { enabled }),
  invite: () => invoke<MobileInvitation>("mobile_invite"),
  confirm: (code: string) => invoke("mobile_confirm", { code }),
  revoke: (deviceId: string) => invoke("mobile_revoke", { deviceId }),
};

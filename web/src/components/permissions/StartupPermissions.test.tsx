import { act, screen } from "@testing-library/react";
import { expect, test } from "vitest";
import { installFakeShell } from "@/test/fake-shell";
import { press, show } from "@/test/page";
import { StartupPermissions } from "./StartupPermissions";

const granted = { supported: true, screenRecording: true, accessibility: true, notifications: true };

async function start(state: object) {
  installFakeShell({
    system_permissions_state: () => ({ ...granted, ...state }),
    system_permission_request: () => null,
  });
  return act(async () => show(<StartupPermissions />));
}

test.each([
  ["the system has no permissions to grant", { supported: false, screenRecording: false }],
  ["only an absent microphone is not allowed", { microphone: false, microphoneAvailable: false }],
])("stays closed when %s", async (_, state) => {
  await start(state);
  expect(screen.queryByRole("dialog")).toBeNull();
});

test("asks until it has been dismissed once", async () => {
  const { unmount } = await start({ screenRecording: false });
  await press("Allow Screen Recording");
  await screen.findByText("Restart tavix after enabling it.");
  await press("Continue");
  unmount();

  await start({ screenRecording: false });
  expect(screen.queryByRole("dialog")).toBeNull();
});

/*
 * Registers commands that answer without the features behind them, so that the interface gets a
 * well-formed reply in place of an unknown command. Questions about state get default-constructed
 * records or a fixed status, while most requests to act fail with a message. The records and enums
 * exist to give those replies their JSON form. Running a computer call is the exception: it asks
 * the update gate and then hands the call on to the core library.
 */
#include "system/unsupported.h"

#include <tavix/core/computer_control.h>

namespace tavix::system {
namespace {

enum class Permission { ScreenRecording, Accessibility, Microphone, Notifications };
// The unnamed parameter only selects the overload for this enum. A new value needs its text here
// too, as the "permission" argument of the commands below is of this type.
constexpr auto enum_names(Permission) {
  return names<Permission>({{Permission::ScreenRecording, "screenRecording"},
                            {Permission::Accessibility, "accessibility"},
                            {Permission::Microphone, "microphone"},
                            {Permission::Notifications, "notifications"}});
}

// The defaults are the whole answer: `supported` is false, and so is every permission.
struct PermissionStatus {
  bool supported = false;
  bool screen_recording = false;
  bool accessibility = false;
  bool microphone = false;
  bool microphone_available = false;
  bool notifications = false;

  static constexpr auto fields =
      json::fields("supported", &PermissionStatus::supported,                       //
                   "screenRecording", &PermissionStatus::screen_recording,          //
                   "accessibility", &PermissionStatus::accessibility,               //
                   "microphone", &PermissionStatus::microphone,                     //
                   "microphoneAvailable", &PermissionStatus::microphone_available,  //
                   "notifications", &PermissionStatus::notifications);
};

struct BrowserState {
  bool connected = false;
  std::optional<std::string> host_path;
  std::optional<std::string> extension_dir;

  static constexpr auto fields = json::fields("connected", &BrowserState::connected,  //
                                              "hostPath", &BrowserState::host_path,   //
                                              "extensionDir", &BrowserState::extension_dir);
};

// Only Unsupported is answered below; the other values complete the set of names the interface may
// meet.
enum class SkervStatus { Unsupported, NotInstalled, Disconnected, Connected };
constexpr auto enum_names(SkervStatus) {
  return names<SkervStatus>({{SkervStatus::Unsupported, "unsupported"},
                             {SkervStatus::NotInstalled, "notInstalled"},
                             {SkervStatus::Disconnected, "disconnected"},
                             {SkervStatus::Connected, "connected"}});
}

}  // namespace

// The computer_execute handler keeps a reference to `gate`, so the gate must outlive the table.
void add_unsupported_commands(ipc::CommandTable& table, const updates::UpdateGate& gate) {
  table.add("system_permissions_state", {}, [] { return PermissionStatus{}; });
  table.add("system_permission_request", {"permission"}, [](Permission) -> Result<> {
    return fail("System permission requests are unavailable on this platform");
  });
  table.add("system_permission_settings", {"permission"},
            [](Permission) -> Result<> { return fail("System Settings are unavailable on this platform"); });

  table.add("browser_state", {}, [] { return BrowserState{}; });
  // These share one handler because they differ in name only. Each fails, unlike browser_state,
  // which succeeds and reports that nothing is connected.
  for (const auto* name : {"browser_open_extensions", "browser_verify", "browser_reveal_extension"})
    table.add(name, {},
              []() -> Result<> { return fail("browser tools are not available on this platform yet"); });

  for (const auto* name : {"skerv_status", "skerv_connect"})
    table.add(name, {}, [] { return SkervStatus::Unsupported; });
  // Succeeds without doing anything, so the caller sees no error, unlike with the browser tools.
  table.add("skerv_open", {}, [] {});

  table.add("computer_execute", {"call"}, [&](const core::ToolCall& call) -> Result<core::ToolResult> {
    // Asked before the call is looked at, so a refusal is returned as it is and nothing of the
    // call runs.
    TRY(gate.require_up_to_date());
    return core::execute_computer_call(call, nullptr);
  });
}

}  // namespace tavix::system

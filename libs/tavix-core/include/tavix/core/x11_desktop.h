#pragma once

#include <string>

#include <tavix/core/computer_control.h>
#include <tavix/core/sandbox.h>

namespace tavix::core {

// Drives display :1 of a remote computer with xdotool and scrot. The VM and the cloud session derive
// from it and say how a command is run and a file is fetched there.
class X11Desktop : public ComputerBackend {
 public:
  Result<Screenshot, AutomationError> screenshot() final;
  Result<void, AutomationError> mouse(const MouseAction& action) final;
  Result<void, AutomationError> keyboard(const KeyboardAction& action) final;
  Result<std::vector<WindowInfo>, AutomationError> list_windows() final;
  Result<void, AutomationError> focus_window(std::string_view id) final;

 protected:
  // Captures are written to one hidden file in that folder of the computer.
  explicit X11Desktop(std::string_view capture_folder);

 private:
  virtual Result<SandboxResult, SandboxError> run_on_desktop(const std::string& command_line) = 0;
  virtual Result<std::string, SandboxError> fetch_capture(const std::string& path) = 0;

  // The command's standard output.
  Result<std::string, AutomationError> desktop_command(std::string_view command);

  std::string capture_file_;
};

}  // namespace tavix::core

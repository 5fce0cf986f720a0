#pragma once

#include <filesystem>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include <tavix/base/clock.h>
#include <tavix/core/local_sandbox.h>
#include <tavix/core/x11_desktop.h>
#include <tavix/vm/runtime.h>

namespace tavix::vm {

inline constexpr std::string_view guest_workspace = "/workspace";

// The workspace at /workspace, then each grant that is another existing folder under /grants.
Result<std::vector<Mount>> mounts_for(const core::SandboxSettings& settings);

// A running local VM as a bot's computer: its commands, files and desktop. Tools name files by their
// paths on the host. Commands have no time limit. VmPool makes it; any thread may call it.
class MicroVm final : public core::SandboxBackend, public core::X11Desktop {
 public:
  // `mounts` are those of mounts_for() with which the machine was booted; `settings` gives the byte limits.
  MicroVm(VmRuntime& runtime, std::string name, std::shared_ptr<Machine> machine, std::vector<Mount> mounts,
          core::SandboxSettings settings);

  const std::string& name() const { return name_; }
  const std::vector<Mount>& mounts() const { return mounts_; }
  Machine& machine() const { return *machine_; }

  Result<core::SandboxResult, core::SandboxError> run_command(const core::CommandRequest& request) override;
  Result<std::string, core::SandboxError> read_file(std::string_view path) override;
  Result<std::string, core::SandboxError> read_file_to_replace(std::string_view path) override;
  Result<std::uint64_t, core::SandboxError> write_file(std::string_view path,
                                                       std::string_view content) override;
  Result<std::vector<std::string>, core::SandboxError> list_dir(std::string_view path) override;
  Result<void, core::SandboxError> pause() override;
  Result<void, core::SandboxError> resume() override;
  Result<void, core::SandboxError> shutdown() override;

  // Runs a command line with the guest's shell. Output that is not UTF-8 is decoded with replacement.
  Result<core::SandboxResult, core::SandboxError> exec(std::string command_line);

  // The guest's path for a tool's path, worked out without looking at any file.
  Result<std::string, core::SandboxError> resolve_workdir(std::string_view path) const;

  // Starts whatever is not running of the display, window manager, VNC server and browser.
  Result<void, core::SandboxError> boot_desktop(Clock& clock, const std::stop_token& stop);

 private:
  Result<core::SandboxResult, core::SandboxError> run_on_desktop(const std::string& command_line) override;
  Result<std::string, core::SandboxError> fetch_capture(const std::string& path) override;

  Result<ShellOutput, core::SandboxError> run(const ShellRun& shell_run);
  Result<std::string, core::SandboxError> read_bytes(std::string_view guest_path, std::size_t limit);

  VmRuntime& runtime_;
  const std::string name_;
  const std::shared_ptr<Machine> machine_;
  const std::vector<Mount> mounts_;
  const core::SandboxSettings settings_;
};

}  // namespace tavix::vm

#pragma once

#include <memory>
#include <string>

#include <tavix/base/mutex.h>
#include <tavix/core/local_sandbox.h>
#include <tavix/core/x11_desktop.h>
#include <tavix/e2b/client.h>

namespace tavix::e2b {

inline constexpr std::string_view cloud_workspace = "/home/user/tavix";

// A cloud sandbox as a bot's computer: its commands, files and desktop. Any thread may call it; the calls run
// one after another. Letting go of it neither pauses nor deletes the sandbox.
class E2bSession final : public core::SandboxBackend, public core::X11Desktop {
 public:
  // Both leave the desktop running. Of the settings only the command time-out applies.
  static Result<std::shared_ptr<E2bSession>, core::SandboxError> create(
      const E2bClient& client, const core::SandboxSettings& settings);
  // Resumes the sandbox if it is paused.
  static Result<std::shared_ptr<E2bSession>, core::SandboxError> connect(
      const E2bClient& client, const core::SandboxSettings& settings, std::string sandbox_id,
      std::string domain);

  E2bSession(E2bClient client, E2bSandbox sandbox, Duration command_timeout);

  // Neither changes after construction, so neither needs the lock.
  const std::string& sandbox_id() const NO_THREAD_SAFETY_ANALYSIS { return sandbox_.sandbox_id; }
  const std::string& domain() const NO_THREAD_SAFETY_ANALYSIS { return sandbox_.domain; }

  Result<core::SandboxResult, core::SandboxError> run_command(const core::CommandRequest& request) override;
  Result<std::string, core::SandboxError> read_file(std::string_view path) override;
  Result<std::uint64_t, core::SandboxError> write_file(std::string_view path,
                                                       std::string_view content) override;
  Result<std::vector<std::string>, core::SandboxError> list_dir(std::string_view path) override;
  Result<void, core::SandboxError> pause() override;
  Result<void, core::SandboxError> resume() override;
  Result<void, core::SandboxError> shutdown() override;

  // A tool's path as an absolute one inside the workspace. Any ".." is refused.
  static Result<std::string, core::SandboxError> resolve_path(std::string_view path);

 private:
  Result<core::SandboxResult, core::SandboxError> run_on_desktop(const std::string& command_line) override;
  Result<std::string, core::SandboxError> fetch_capture(const std::string& path) override;

  Result<core::SandboxResult, core::SandboxError> exec(std::string_view command, Duration timeout);
  Result<std::string, core::SandboxError> download(std::string_view path);

  const E2bClient client_;
  const Duration command_timeout_;

  Mutex mutex_;
  // Only its access token ever changes.
  E2bSandbox sandbox_ GUARDED_BY(mutex_);
};

}  // namespace tavix::e2b

#include <tavix/base/text.h>
#include <tavix/core/shell.h>
#include <tavix/e2b/session.h>

namespace tavix::e2b {
namespace {

using core::SandboxError;
using core::SandboxResult;

constexpr Duration workspace_timeout = 30s;
constexpr Duration desktop_start_timeout = 45s;
constexpr Duration desktop_command_timeout = 30s;

// The brackets keep pgrep from finding the shell that runs this very script.
constexpr std::string_view desktop_start_script =
    "if ! pgrep -f '[w]ebsockify' >/dev/null 2>&1; then "
    "nohup Xvfb :1 -ac -screen 0 1920x1080x24 -retro -nolisten tcp -nolisten unix >/tmp/xvfb.log 2>&1 & "
    "sleep 1; for i in $(seq 1 10); do xdpyinfo -display :1 >/dev/null 2>&1 && break; sleep 0.5; done; "
    "DISPLAY=:1 nohup x11vnc -forever -wait 50 -shared -rfbport 5900 -nopw >/tmp/x11vnc.log 2>&1 & sleep 1; "
    "(cd /opt/noVNC/utils && nohup ./novnc_proxy --vnc localhost:5900 --listen 6080 --web /opt/noVNC "
    ">/tmp/novnc.log 2>&1 &); sleep 2; fi";

SandboxError acquire_failed(const E2bError& error) {
  return SandboxError::acquire_failed(error.message());
}

SandboxError sandbox_error_from_e2b(const E2bError& error) {
  if (error.kind() != E2bErrorKind::Api) return SandboxError::command_failed(error.message());
  if (error.status() == 404) return SandboxError::filesystem("not found: " + error.detail());
  return SandboxError::command_failed(fmt::format("e2b {}: {}", error.status(), error.detail()));
}

Result<std::shared_ptr<E2bSession>, SandboxError> start_desktop(const E2bClient& client, E2bSandbox sandbox,
                                                                const core::SandboxSettings& settings) {
  TRY(client.start_process(sandbox, desktop_start_script, desktop_start_timeout).map_error(acquire_failed));
  return std::make_shared<E2bSession>(client, std::move(sandbox), settings.timeout);
}

}  // namespace

Result<std::shared_ptr<E2bSession>, SandboxError> E2bSession::create(const E2bClient& client,
                                                                     const core::SandboxSettings& settings) {
  auto sandbox = TRY(client.create_sandbox().map_error(acquire_failed));
  TRY(client.start_process(sandbox, "mkdir -p " + core::shell_quote(cloud_workspace), workspace_timeout)
          .map_error(acquire_failed));
  return start_desktop(client, std::move(sandbox), settings);
}

Result<std::shared_ptr<E2bSession>, SandboxError> E2bSession::connect(const E2bClient& client,
                                                                      const core::SandboxSettings& settings,
                                                                      std::string sandbox_id,
                                                                      std::string domain) {
  E2bSandbox sandbox{std::move(sandbox_id), std::move(domain)};
  TRY(client.connect_sandbox(sandbox).map_error(acquire_failed));
  return start_desktop(client, std::move(sandbox), settings);
}

E2bSession::E2bSession(E2bClient client, E2bSandbox sandbox, Duration command_timeout)
    : X11Desktop(cloud_workspace),
      client_(std::move(client)),
      command_timeout_(command_timeout),
      sandbox_(std::move(sandbox)) {}

Result<std::string, SandboxError> E2bSession::resolve_path(std::string_view path) {
  const auto trimmed = text::trim(path);
  std::string resolved(trimmed.starts_with('/') ? "" : cloud_workspace);
  for (const auto part : text::split(trimmed, "/")) {
    if (part == "..") return fail(SandboxError::path_escapes_workspace(path));
    if (!part.empty() && part != ".") resolved.append("/").append(part);
  }
  const auto rest = text::strip_prefix(resolved, cloud_workspace);
  if (!rest || !(rest->empty() || rest->starts_with('/')))
    return fail(SandboxError::path_escapes_workspace(path));
  return resolved;
}

Result<SandboxResult, SandboxError> E2bSession::exec(std::string_view command, Duration timeout) {
  const MutexLock lock(mutex_);
  // Only lengthens the sandbox's life: the command runs without it, and the next one asks again.
  client_.set_timeout(sandbox_id(), client_.config().timeout_secs).ignore();
  auto output = TRY(client_.start_process(sandbox_, command, timeout).map_error(sandbox_error_from_e2b));
  return SandboxResult{.exit_code = output.exit_code,
                       .standard_output = std::move(output.standard_output),
                       .standard_error = std::move(output.standard_error),
                       .success = output.exit_code == 0,
                       .truncated = output.truncated};
}

Result<std::string, SandboxError> E2bSession::download(std::string_view path) {
  const auto resolved = TRY(resolve_path(path));
  const MutexLock lock(mutex_);
  return client_.read_file(sandbox_, resolved).map_error(sandbox_error_from_e2b);
}

Result<SandboxResult, SandboxError> E2bSession::run_command(const core::CommandRequest& request) {
  const auto folder = TRY(resolve_path(request.workdir.value_or(".")));
  return exec(core::command_line_in(folder, request), command_timeout_);
}

Result<std::string, SandboxError> E2bSession::read_file(std::string_view path) {
  return core::require_text(TRY(download(path)), path);
}

Result<std::uint64_t, SandboxError> E2bSession::write_file(std::string_view path, std::string_view content) {
  const auto resolved = TRY(resolve_path(path));
  const MutexLock lock(mutex_);
  TRY(client_.write_file(sandbox_, resolved, content).map_error(sandbox_error_from_e2b));
  return content.size();
}

Result<std::vector<std::string>, SandboxError> E2bSession::list_dir(std::string_view path) {
  const auto resolved = TRY(resolve_path(path));
  return core::read_listing(TRY(exec(core::listing_command(resolved), command_timeout_)), path);
}

Result<void, SandboxError> E2bSession::pause() {
  const MutexLock lock(mutex_);
  return client_.pause_sandbox(sandbox_id()).map_error(sandbox_error_from_e2b);
}

Result<void, SandboxError> E2bSession::resume() {
  const MutexLock lock(mutex_);
  return client_.connect_sandbox(sandbox_).map_error(sandbox_error_from_e2b);
}

Result<void, SandboxError> E2bSession::shutdown() {
  const MutexLock lock(mutex_);
  return client_.kill_sandbox(sandbox_id()).map_error(sandbox_error_from_e2b);
}

Result<SandboxResult, SandboxError> E2bSession::run_on_desktop(const std::string& command_line) {
  return exec(command_line, desktop_command_timeout);
}

Result<std::string, SandboxError> E2bSession::fetch_capture(const std::string& path) {
  return download(path);
}

}  // namespace tavix::e2b

/*
 * Runs commands, file access and desktop start-up in one virtual machine, all as shell command
 * lines in its guest. A caller's path is first read as a host path, then matched against the
 * mounts to find the guest folder that shows it. Reads, writes and listings take the same road as
 * commands, so a failure inside the guest shows up as an exit code with error output. The mount
 * list from mounts_for is shared by all of this, and its order matters: the workspace comes first.
 */
#include <algorithm>

#include <tavix/base/crypto.h>
#include <tavix/base/text.h>
#include <tavix/core/shell.h>
#include <tavix/vm/micro_vm.h>

#include "embedded/guest_files.h"

namespace tavix::vm {
namespace {

namespace fs = std::filesystem;
using core::SandboxError;
using core::SandboxResult;
using core::shell_quote;

// Bounds each guest command of the desktop boot and, separately, the whole polling loop.
constexpr Duration desktop_boot_limit = 600s;
constexpr Duration desktop_poll_period = 250ms;

// The marker goes before the script starts, or the one of an earlier boot would be taken for the answer.
constexpr std::string_view start_desktop =
    "rm -f /tmp/.tavix-desktop-ready; cat > /tmp/.tavix-desktop-boot.sh; "
    "nohup sh /tmp/.tavix-desktop-boot.sh >/tmp/desktop-boot.log 2>&1 &";
constexpr std::string_view check_desktop = "test -e /tmp/.tavix-desktop-ready";
constexpr std::string_view start_browser =
    "pgrep chromium >/dev/null 2>&1 || { DISPLAY=:1 nohup chromium --no-sandbox --no-first-run --disable-gpu "
    "--start-maximized --restore-last-session about:blank >/tmp/chromium.log 2>&1 & sleep 3; }";

// What `path` has after all the components of `base`; nothing when it lies elsewhere.
std::optional<fs::path> path_below(const fs::path& path, const fs::path& base) {
  // Compares names only, without touching the disk. Below /w, the path /w/a/b gives a/b and /w
  // itself gives "."; /wx gives ../wx, which counts as elsewhere although the text begins alike.
  // The result is empty when one path is absolute and the other is not.
  auto rest = path.lexically_relative(base);
  if (rest.empty() || *rest.begin() == "..") return std::nullopt;
  return rest;
}

SandboxError command_failed(const Error& error) {
  return SandboxError::command_failed(error.message());
}

std::unexpected<SandboxError> fail_with_error_output(const ShellOutput& output) {
  return fail(SandboxError::filesystem(std::string(text::trim(text::decode_lossy(output.error_output)))));
}

SandboxResult as_result(const ShellOutput& output) {
  // Truncation is judged on the raw bytes, before decoding can change their number, and only for
  // standard output.
  return {.exit_code = output.exit_code,
          .standard_output = text::decode_lossy(output.output),
          .standard_error = text::decode_lossy(output.error_output),
          .success = output.exit_code == 0,
          .truncated = output.output_size > output.output.size()};
}

}  // namespace

Result<std::vector<Mount>> mounts_for(const core::SandboxSettings& settings) {
  std::error_code error;
  // The workspace must stay at the front, because resolve_workdir resolves relative paths against
  // the first mount. It has to exist: unlike a grant, a workspace that cannot be resolved fails
  // the whole call.
  std::vector<Mount> mounts{{std::string(guest_workspace), fs::canonical(settings.workspace, error)}};
  if (error) return fail(error.message());
  for (const auto& grant : settings.grants) {
    const auto folder = fs::canonical(grant.path, error);
    // A granted folder that has gone, or is a plain file, is left out rather than keeping the VM
    // from starting.
    if (error || !fs::is_directory(folder, error)) continue;
    // The first mount of a folder wins, along with its access mode. A grant of the workspace
    // itself therefore changes nothing.
    if (std::ranges::find(mounts, folder, &Mount::host_folder) != mounts.end()) continue;
    // The guest name comes from the host path, not from the position in the list, so a folder
    // keeps its guest path when other grants come or go.
    mounts.push_back({fmt::format("/grants/{}", crypto::fnv1a_64(text::decode_lossy(folder.string()))),
                      folder, !grant.writable});
  }
  return mounts;
}

MicroVm::MicroVm(VmRuntime& runtime, std::string name, std::shared_ptr<Machine> machine,
                 std::vector<Mount> mounts, core::SandboxSettings settings)
    : X11Desktop(guest_workspace),
      runtime_(runtime),
      name_(std::move(name)),
      machine_(std::move(machine)),
      mounts_(std::move(mounts)),
      settings_(std::move(settings)) {}

Result<ShellOutput, SandboxError> MicroVm::run(const ShellRun& shell_run) {
  // An error here means that the command could not be carried out. A command that ran and failed
  // is still a value, with its exit code, which callers must check for themselves.
  return run_shell(*machine_, shell_run).map_error(command_failed);
}

Result<SandboxResult, SandboxError> MicroVm::exec(std::string command_line) {
  const ShellRun shell_run{.command = std::move(command_line)};
  return as_result(TRY(run(shell_run)));
}

Result<std::string, SandboxError> MicroVm::resolve_workdir(std::string_view path) const {
  // An absolute path replaces the workspace in this join, which is how a caller names a file in a
  // grant by its host path. Normalizing must come before the comparison: with the workspace /w,
  // "a/../../x" becomes /x and matches no mount there.
  const auto host_path = (mounts_.front().host_folder / path).lexically_normal();
  for (const auto& mount : mounts_) {
    const auto rest = path_below(host_path, mount.host_folder);
    if (!rest) continue;
    // The mount folder itself; without this case the guest path would end in "/.".
    if (*rest == ".") return mount.guest_folder;
    // The path "src/" keeps its slash through normalizing, so it is trimmed to give the same guest
    // path as "src".
    return fmt::format("{}/{}", mount.guest_folder, text::trim_end(rest->native(), "/"));
  }
  return fail(SandboxError::path_escapes_workspace(path));
}

Result<SandboxResult, SandboxError> MicroVm::run_command(const core::CommandRequest& request) {
  const auto folder = TRY(resolve_workdir(request.workdir.value_or(".")));
  const auto limit = settings_.max_output_bytes;
  // A few bytes more than the limit, so that the cut below sees the whole character that straddles it.
  const ShellRun shell_run{.command = core::command_line_in(folder, request),
                           .output_limit = limit + 4,
                           .wait = Wait::until_stopped(request.stop)};
  auto result = as_result(TRY(run(shell_run)));
  // as_result compared against the raised limit and could call the output whole. With a limit of
  // 100, an output of 102 bytes arrives complete but is cut below, so the flag is set anew, before
  // the cut.
  result.truncated = result.standard_output.size() > limit;
  for (auto* stream : {&result.standard_output, &result.standard_error}) {
    // Each stream may fill the limit on its own; the two do not share it.
    stream->resize(text::first_bytes(*stream, limit).size());
  }
  return result;
}

Result<std::string, SandboxError> MicroVm::read_bytes(std::string_view guest_path, std::size_t limit) {
  const ShellRun shell_run{.command = "cat " + shell_quote(guest_path), .output_limit = limit};
  auto output = TRY(run(shell_run));
  if (output.exit_code != 0) return fail_with_error_output(output);
  // The size counts the bytes beyond the limit too, though they were not kept. Such a file is
  // refused, not shortened, since a caller that edits and writes back a part would lose the rest.
  if (output.output_size > limit) {
    return fail(SandboxError::filesystem(fmt::format("file exceeds limit: {} bytes", output.output_size)));
  }
  return std::move(output.output);
}

Result<std::string, SandboxError> MicroVm::read_file(std::string_view path) {
  const auto guest_path = TRY(resolve_workdir(path));
  return core::require_text(TRY(read_bytes(guest_path, settings_.max_read_bytes)), path);
}

Result<std::string, SandboxError> MicroVm::read_file_to_replace(std::string_view path) {
  const auto guest_path = TRY(resolve_workdir(path));
  // Whatever write_file accepts must be readable again for an edit. With a read limit of 1000 and
  // a write limit of 5000, a file of 3000 bytes fails in read_file but can be replaced.
  const auto limit = std::max<std::size_t>(settings_.max_read_bytes, settings_.max_write_bytes);
  return core::require_text(TRY(read_bytes(guest_path, limit)), path);
}

Result<std::uint64_t, SandboxError> MicroVm::write_file(std::string_view path, std::string_view content) {
  if (content.size() > settings_.max_write_bytes) {
    return fail(SandboxError::filesystem(fmt::format("write exceeds limit: {} bytes", content.size())));
  }
  const fs::path guest_path = TRY(resolve_workdir(path));
  // Compares guest paths, since the path has been translated by now. The mount folder itself also
  // counts as below it.
  const auto forbids = [&](const Mount& mount) {
    return mount.read_only && path_below(guest_path, mount.guest_folder);
  };
  if (std::ranges::any_of(mounts_, forbids)) return fail(SandboxError::read_only_grant(path));

  // The content travels as standard input, so it needs no quoting; only the paths are part of the
  // command line. Missing parent folders are created, and an existing file is overwritten.
  const ShellRun shell_run{
      .command = fmt::format("mkdir -p {} && cat > {}", shell_quote(guest_path.parent_path().native()),
                             shell_quote(guest_path.native())),
      .input = content};
  const auto output = TRY(run(shell_run));
  if (output.exit_code != 0) return fail_with_error_output(output);
  return content.size();
}

Result<std::vector<std::string>, SandboxError> MicroVm::list_dir(std::string_view path) {
  const auto guest_path = TRY(resolve_workdir(path));
  return core::read_listing(TRY(exec(core::listing_command(guest_path))), path);
}

Result<void, SandboxError> MicroVm::pause() {
  return machine_->pause().map_error(command_failed);
}

Result<void, SandboxError> MicroVm::resume() {
  return machine_->resume().map_error(command_failed);
}

Result<void, SandboxError> MicroVm::shutdown() {
  // Goes by name to the runtime, which removes the VM, whereas pause and resume act on the
  // machine.
  return runtime_.remove(name_).map_error(command_failed);
}

Result<void, SandboxError> MicroVm::boot_desktop(Clock& clock, const std::stop_token& stop) {
  const auto step = [&](std::string_view command, std::string_view input = {}) {
    return run(
        {.command = std::string(command), .input = input, .wait = Wait::at_most(desktop_boot_limit, stop)});
  };
  // The script goes on in the background, so this step returns before the desktop is up, and its
  // exit code tells nothing about that. Only the marker file does.
  TRY(step(start_desktop, guest_files().at("desktop-boot.sh")));
  const auto deadline = clock.now() + desktop_boot_limit;
  while (TRY(step(check_desktop)).exit_code != 0) {
    // A stop request during the sleep ends the wait with the same error as a passed deadline.
    if (clock.now() > deadline || !clock.sleep_for(desktop_poll_period, stop)) {
      return fail(SandboxError::acquire_failed(
          "desktop boot did not finish in time; check the guest /tmp/desktop-boot.log"));
    }
  }
  // Does nothing when a browser already runs, so booting the desktop again after a wake does not
  // open a second one.
  TRY(step(start_browser));
  return {};
}

Result<SandboxResult, SandboxError> MicroVm::run_on_desktop(const std::string& command_line) {
  return exec(command_line);
}

Result<std::string, SandboxError> MicroVm::fetch_capture(const std::string& path) {
  // Takes the default output limit of a shell run, not the read limit from the settings, and skips
  // the text check because a capture is binary.
  return read_bytes(path, ShellRun().output_limit);
}

}  // namespace tavix::vm

/*
 * Takes an update from the check to the restart. A check that finds a release posts its download
 * to the workers, and the finished download goes straight on to install_update. Each new state
 * passes through publish, which stores it for snapshot and emits it to the window. The version
 * found is also written to a record file, which the constructor reads back, so that
 * require_up_to_date can refuse work before the first check has ended. busy_ is taken by the
 * check, handed on to the download and cleared where either ends.
 */
#include "updates/updates.h"

#include <algorithm>

#include <tavix/base/log.h>

#include "updates/version.h"

namespace tavix::updates {
namespace {

constexpr Log logger{"tavix_desktop::updates"};

constexpr auto check_period = 1h;
constexpr std::size_t max_record_size = 64 * 1024;

// updates.json: what the last check found, so that a start without a network still knows it is out of date.
struct UpdateRecord {
  std::optional<std::string> available_version;

  static constexpr auto fields = json::fields("availableVersion", &UpdateRecord::available_version);
};

// The record counts only while it is newer than the running program. Once 0.5.26 runs, a leftover
// record of 0.5.26 gives nothing, so an installed update does not hold up the start that follows
// it.
std::optional<std::string> recorded_newer_version(const os::Path& file, std::string_view current) {
  const auto record = json::read<UpdateRecord>(os::read_file(file, max_record_size).value_or(""));
  if (!record || !is_newer_version(record->available_version.value_or(""), current)) return std::nullopt;
  return record->available_version;
}

void save_update_record(const os::Path& file, std::optional<std::string> version) {
  // Without it the next start checks the feed again before it offers the update.
  logger.warn_on_failure("could not save the update record",
                         os::replace_file(file, json::write(UpdateRecord{std::move(version)})));
}

// The available version and the time of the last check are carried over. Percent and message
// belong to a single phase and are replaced.
UpdateState in_phase(UpdateState state, UpdatePhase phase, std::optional<std::string> message = {}) {
  state.phase = phase;
  state.percent.reset();
  state.message = std::move(message);
  return state;
}

}  // namespace

Updates::Updates(std::string current_version, Updater* updater, const os::Path& data_folder,
                 ipc::EventBus& events, Workers& workers, Clock& clock)
    : current_version_(std::move(current_version)),
      updater_(updater),
      record_file_(data_folder / "updates.json"),
      events_(events),
      workers_(workers),
      clock_(clock),
      state_{.current_version = current_version_} {
  if (updater_ != nullptr) {
    state_.available_version = recorded_newer_version(record_file_, current_version_);
  } else {
    // Error is not an undecided phase and no version is set, so require_up_to_date lets work go
    // on.
    state_ = in_phase(state_, UpdatePhase::Error, "updates are not configured");
    state_.checked_at = format_timestamp(clock_.now());
  }
}

void Updates::spawn_update_checks() {
  if (updater_ == nullptr) return;
  workers_.repeat(clock_, check_period, [this] {
    // A kept package stops the hourly checks. Another check would find the same release and
    // download it again.
    if (!has_package()) check_for_updates();
  });
}

UpdateState Updates::snapshot() const {
  const MutexLock lock(state_mutex_);
  return state_;
}

// A known newer version refuses in every phase, Error included. Otherwise only a first check that
// has not ended refuses, as checked_at is still unset. A first check that failed lets work
// through.
Result<> Updates::require_up_to_date() const {
  const auto state = snapshot();
  if (is_newer_version(state.available_version.value_or(""), state.current_version))
    return fail("Update tavix before continuing.");
  const bool is_undecided = state.phase == UpdatePhase::Idle || state.phase == UpdatePhase::Checking;
  if (is_undecided && !state.checked_at) return fail("Checking for updates. Try again shortly.");
  return {};
}

UpdateState Updates::check_for_updates() {
  // One check or download at a time: a second caller gets the present state at once instead of
  // waiting.
  if (busy_.exchange(true)) return snapshot();
  const auto before = snapshot();
  if (updater_ == nullptr) return end_check(before);
  publish(in_phase(before, UpdatePhase::Checking));

  const auto found = updater_->check();
  if (!found) {
    logger.warn("update check failed: {}", found.error().message());
    // Built from the state before the check, so a newer version that was already known survives
    // the failure and still refuses work.
    return end_check(in_phase(before, UpdatePhase::Error, found.error().message()));
  }
  if (!*found) {
    // A package from an earlier check must not be installed once the feed no longer offers it.
    keep_package(std::nullopt);
    save_update_record(record_file_, std::nullopt);
    return end_check({.phase = UpdatePhase::UpToDate, .current_version = current_version_});
  }

  const Release& release = **found;
  // Written before the download starts, so that a failed download still leaves its mark for the
  // next start.
  save_update_record(record_file_, release.version);
  auto available = publish({.phase = UpdatePhase::Available,
                            .current_version = current_version_,
                            .available_version = release.version,
                            .checked_at = format_timestamp(clock_.now())});
  // busy_ stays set for download_update to clear. The task copies the release, because the
  // reference points into a result that ends with this call.
  workers_.post([this, release] { download_update(release); });
  return available;
}

UpdateState Updates::end_check(UpdateState state) {
  state.checked_at = format_timestamp(clock_.now());
  busy_ = false;
  return publish(std::move(state));
}

void Updates::download_update(const Release& release) {
  auto state = publish({.phase = UpdatePhase::Downloading,
                        .current_version = current_version_,
                        .available_version = release.version,
                        .percent = 0.0});
  double last_published = -1;
  auto package = updater_->download(release, [&](std::uint64_t received, std::optional<std::uint64_t> total) {
    if (total.value_or(0) == 0) return;
    const double percent = std::min(static_cast<double>(received) / static_cast<double>(*total) * 100, 100.0);
    // Steps under one point are dropped: after 10.0, 10.6 is skipped and 11.0 goes out. Starting
    // from -1 lets a first report of 0 pass, and 100 passes whatever came before.
    if (percent < 100 && percent - last_published < 1) return;
    state.percent = last_published = percent;
    publish(state);
  });
  if (!package) {
    busy_ = false;
    publish(in_phase(state, UpdatePhase::Error, package.error().message()));
    return;
  }

  // Kept before busy_ is cleared. In the other order an hourly check could slip in between, see no
  // package and start a second download.
  keep_package(std::move(*package));
  busy_ = false;
  // The window already has the failure from fail_install. The package stays, so the update_install
  // command can try again.
  if (const auto installed = install_update(); !installed)
    logger.warn("update install failed: {}", installed.error().message());
}

Result<> Updates::install_update() {
  const auto before = snapshot();
  // Keeps keep_package from replacing the bytes while install reads them, and a second
  // installation from running beside this one.
  const MutexLock lock(package_mutex_);
  if (!package_) return fail_install(before, "No update is ready to install");
  publish(in_phase(before, UpdatePhase::Installing));
  if (const auto installed = updater_->install(*package_); !installed)
    return fail_install(before, installed.error().message());
  updater_->restart();
  return {};
}

Result<> Updates::fail_install(UpdateState state, const std::string& message) {
  publish(in_phase(std::move(state), UpdatePhase::Error, message));
  return fail(message);
}

UpdateState Updates::publish(UpdateState state) {
  const std::scoped_lock in_order(publishing_);
  {
    // Released before the event goes out, so snapshot does not wait for the emit.
    const MutexLock lock(state_mutex_);
    state_ = state;
  }
  events_.emit(update_state_event, state);
  return state;
}

bool Updates::has_package() {
  const MutexLock lock(package_mutex_);
  return package_.has_value();
}

void Updates::keep_package(std::optional<std::string> package) {
  const MutexLock lock(package_mutex_);
  package_ = std::move(package);
}

// The handlers hold a reference to updates, which must live as long as they can be called.
void add_update_commands(ipc::CommandTable& table, Updates& updates) {
  table.declare(update_state_event);
  table.add("update_state", {}, [&] { return updates.snapshot(); });
  table.add("update_check", {}, [&] { return updates.check_for_updates(); });
  table.add("update_install", {}, [&] { return updates.install_update(); });
}

}  // namespace tavix::updates

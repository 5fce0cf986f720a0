#pragma once

#include <atomic>
#include <mutex>

#include <tavix/base/mutex.h>
#include <tavix/base/workers.h>
#include <tavix/os/files.h>

#include "ipc/command_table.h"
#include "ipc/event_bus.h"
#include "updates/update_gate.h"
#include "updates/update_state.h"
#include "updates/updater.h"

namespace tavix::updates {

// Every step of an update.
inline const ipc::Event<UpdateState> update_state_event{"update://state"};

// Keeps the program current: a newer release is downloaded and installed at once, and every step goes to
// the window as "update://state". The application owns one; it is safe on any thread.
class Updates final : public UpdateGate {
 public:
  // Without an updater every check fails at once, and what an earlier run found is ignored: a program that
  // cannot update must not wait for an update.
  Updates(std::string current_version, Updater* updater, const os::Path& data_folder, ipc::EventBus& events,
          Workers& workers, Clock& clock);

  // Checks now and every hour.
  void spawn_update_checks();

  UpdateState snapshot() const;
  // Returns when the check has ended, not the download that it may start.
  UpdateState check_for_updates();
  // Installs the downloaded package and has the program restarted.
  Result<> install_update();

  Result<> require_up_to_date() const override;

 private:
  UpdateState publish(UpdateState state);
  UpdateState end_check(UpdateState state);
  void download_update(const Release& release);
  Result<> fail_install(UpdateState state, const std::string& message);
  bool has_package();
  void keep_package(std::optional<std::string> package);

  const std::string current_version_;
  Updater* const updater_;
  const os::Path record_file_;
  ipc::EventBus& events_;
  Workers& workers_;
  Clock& clock_;

  // Held across storing and emitting, so that the window sees the states in the order they were set.
  std::mutex publishing_;
  mutable Mutex state_mutex_;
  UpdateState state_ GUARDED_BY(state_mutex_);

  // Held for the whole of an installation.
  Mutex package_mutex_;
  std::optional<std::string> package_ GUARDED_BY(package_mutex_);

  // From the start of a check to the end of the download that it started.
  std::atomic<bool> busy_ = false;
};

// update_state, update_check, update_install
void add_update_commands(ipc::CommandTable& table, Updates& updates);

}  // namespace tavix::updates

// The record of the commands that an agent runs on this computer, so that nothing that one of them starts
// outlives the program for good, not even after the program was killed.
//
// Each run of the program marks its commands with a variable of their environment, which whatever they start
// inherits, and keeps a file of its own under the ledger's folder, named by that mark and locked while the
// run lasts. The file lists the process group of each command. A new run first ends what the runs before
// it left: every process of ours whose environment carries one of their marks, and every other member of a
// listed group that still holds such a process. A process is signalled through a pidfd opened before its
// environment is read, so an id that another program has taken since is never hit.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <tavix/base/mutex.h>
#include <tavix/os/descriptor.h>
#include <tavix/os/error.h>
#include <tavix/os/files.h>

namespace tavix::os {

class CommandLedger {
 public:
  static constexpr std::string_view variable = "TAVIX_COMMAND_RUN";

  // Ends what earlier runs left running, then begins the record of this run.
  static SystemResult<std::unique_ptr<CommandLedger>> open(const Path& folder);
  CommandLedger(const CommandLedger&) = delete;
  ~CommandLedger();

  // The value of `variable` in the environment of this run's commands.
  const std::string& mark() const { return mark_; }
  // Adds the process group that a command's leader, just started, heads. Safe on any thread.
  void note_group(int leader);
  // Ends every process of this run's commands, and forgets them. Safe on any thread.
  void end_all();

 private:
  CommandLedger(Path file, Descriptor record, std::string mark)
      : file_(std::move(file)), record_(std::move(record)), mark_(std::move(mark)) {}

  const Path file_;
  Mutex mutex_;
  Descriptor record_ GUARDED_BY(mutex_);
  const std::string mark_;
};

}  // namespace tavix::os

// The record of the commands that an agent runs on this computer, so that nothing that one of them starts
// outlives the program for good, not even after the program was killed.
//
// A process belongs to a command when any of these holds:
// - its environment carries the mark of the command's batch, which whatever the command starts inherits;
// - its parent belongs to one. The leader of each command is a child subreaper, so that while it runs,
//   whatever its descendants start stays under it even when their own parent ends, and it tells, when the
//   command ends, what it holds then;
// - it is recorded, by id and start time (a pair that no other process ever has on this boot);
// - it is in the process group or the session that a command's leader made, while that group or session
//   still holds a process that belongs to the command, or the leader itself.
// While a command runs, and when it ends, what it started is recorded, so that it is still known after it
// renamed itself, cleared its environment or lost its parent.
// What is recorded of a process that is gone is forgotten, and the file is written anew with the rest once
// such lines are many, so that a long build's thousands of processes cost nothing once they have ended.
//
// Each run of the program keeps a file of its own under the ledger's folder, locked while the run lasts,
// that names the run's owner (boot, process id and start time), the folder it was made in (device and inode,
// which a copy does not keep, and its path, which a backup restored in its place has), and lists the leaders
// and what they left. A new run first ends what the runs
// before it left, but only for a record of this very folder whose owner has ended. A process is signalled
// through a pidfd, and only when the process behind it still has the start time that was looked at.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include <tavix/os/descriptor.h>
#include <tavix/os/error.h>
#include <tavix/os/files.h>

namespace tavix::os {

struct CommandRecord;

// The commands of one turn: they end together when the turn is cut short.
class CommandBatch {
 public:
  CommandBatch(const CommandBatch&) = delete;
  ~CommandBatch();

  // The value of the ledger's variable in the environment of this batch's commands.
  const std::string& mark() const { return mark_; }
  // Records a command's leader, just started and not yet reaped. Each is safe on any thread.
  void note_start(int leader);
  // Records what a command leaves running, once its leader has exited, and takes over the leader's reaping,
  // which waits until its group and its session are empty. `held` lists, "id start" a line, the processes
  // that the leader held when the command ended.
  void note_end(int leader, std::string_view held = {});
  // Ends one command: all that its leader, not yet reaped, started.
  void end_command(int leader);
  // Ends every process of the batch's commands.
  void end_all();

 private:
  friend class CommandLedger;
  CommandBatch(std::shared_ptr<CommandRecord> record, int number);

  const std::shared_ptr<CommandRecord> record_;
  const int number_;
  const std::string mark_;
};

class CommandLedger {
 public:
  static constexpr std::string_view variable = "TAVIX_COMMAND_RUN";

  // Ends what earlier runs of this folder left running, then begins the record of this run.
  static SystemResult<std::unique_ptr<CommandLedger>> open(const Path& folder);
  CommandLedger(const CommandLedger&) = delete;
  ~CommandLedger();

  // A new batch of this run's commands. Safe on any thread.
  std::shared_ptr<CommandBatch> batch();
  // Ends every process of this run's commands. Safe on any thread.
  void end_all();

 private:
  explicit CommandLedger(std::shared_ptr<CommandRecord> record);

  const std::shared_ptr<CommandRecord> record_;
  // Looks, while commands run, at what they have started.
  std::jthread surveyor_;
};

}  // namespace tavix::os

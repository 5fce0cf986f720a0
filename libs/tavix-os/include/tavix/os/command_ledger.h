// The record of the commands that an agent runs on this computer, so that nothing that one of them starts
// outlives the program for good, not even after the program was killed.
//
// Where a control group can be had (the program sits at the root of the unified hierarchy or in a group
// delegated to it, or the user's service manager makes it a scope with delegation), the kernel keeps the
// record: each command runs in a group of its own under the run's group, which whatever it starts joins at
// its birth. A command ends with its group at once, and the run's record names only the run's group, which a
// later start ends once it checked that the group is a real one and carries the run's name.
//
// Elsewhere a process belongs to a command when it is recorded, by id and start time (a pair that no other
// process ever has on this boot), or descends from one that is. The leader of each command is a child
// subreaper, so that while it runs, whatever its descendants start stays under it even when their own parent
// ends, and it tells, when the command ends, what it holds then. While a command runs, and when it ends, its
// descendants are recorded, so that they are still known after they renamed themselves, cleared their
// environment or lost their parent. What is recorded of a process that is gone is forgotten, and the file is
// written anew with the rest once such lines are many, so that a long build's thousands of processes cost
// nothing once they have ended. Neither way looks at any process that is not the commands' own.
//
// Each run of the program keeps a file of its own under the ledger's folder, locked while the run lasts,
// that names the run's owner (boot, process id and start time), the folder it was made in (device and inode,
// which a copy does not keep, and its path, which a backup restored in its place has), and lists the run's
// group or the leaders and what they left. A new run first ends what the runs before it left, but only for a
// record of this very folder whose owner has ended. A process is signalled through a pidfd, and only when the
// process behind it still has the start time that was looked at.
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
  // Before a command starts: the cgroup.procs file of a control group made for it, which the command's first
  // process joins before it does anything else, and nothing where the ledger keeps no groups. `slot` goes
  // to note_start(). Each of these is safe on any thread.
  SystemResult<Descriptor> make_group(int& slot);
  // Records a command's leader, just started and not yet reaped.
  void note_start(int leader, int slot = 0);
  // Records what a command leaves running, once its leader has exited. `held` lists, "id start" a line,
  // the processes that the leader held when the command ended, where the ledger keeps no groups.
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

struct LedgerOptions {
  // Whether commands are kept in control groups where they can be had; else on the record alone.
  bool groups = true;
};

class CommandLedger {
 public:
  static constexpr std::string_view variable = "TAVIX_COMMAND_RUN";

  // Ends what earlier runs of this folder left running, then begins the record of this run.
  static SystemResult<std::unique_ptr<CommandLedger>> open(const Path& folder, LedgerOptions options = {});
  CommandLedger(const CommandLedger&) = delete;
  ~CommandLedger();

  // Which way the commands are kept, as the log says it once: in control groups, or on the record.
  bool keeps_groups() const;
  const std::string& way() const;

  // A new batch of this run's commands. Safe on any thread.
  std::shared_ptr<CommandBatch> batch();
  // Ends every process of this run's commands. Safe on any thread.
  void end_all();

 private:
  explicit CommandLedger(std::shared_ptr<CommandRecord> record);

  const std::shared_ptr<CommandRecord> record_;
  // Looks, while commands run, at what they have started; with groups, removes those that are empty.
  std::jthread surveyor_;
};

}  // namespace tavix::os

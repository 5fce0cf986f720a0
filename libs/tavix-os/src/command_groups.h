// Control groups of the unified hierarchy, in which the kernel itself keeps what each command starts: a
// process joins its parent's group at its birth, and leaves it only for a group that it may write.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <tavix/os/descriptor.h>
#include <tavix/os/error.h>
#include <tavix/os/files.h>
#include <tavix/os/process.h>

namespace tavix::os {

// The group of one run of the program, which holds a group of its own for each command and nothing else
// but, where the user's service manager made it, the process that keeps its scope open.
class RunGroup {
 public:
  // A group named `name` where this process may have one: beside itself, when it sits at the root of the
  // hierarchy or in a group delegated to it, and otherwise in a scope that the user's service manager makes
  // with delegation. Nothing where neither can be had; `way` says in either case what was found, for the log.
  static std::unique_ptr<RunGroup> open(std::string_view name, std::string& way);
  RunGroup(const RunGroup&) = delete;
  ~RunGroup();

  const Path& path() const { return path_; }

  // A command's group, made empty, and its cgroup.procs open for writing, so that the command's first
  // process joins it before it does anything else.
  SystemResult<Descriptor> add(std::string_view name) const;

 private:
  RunGroup(Path path, std::optional<Child> holder);

  const Path path_;
  // Keeps a scope of the service manager alive.
  std::optional<Child> holder_;
};

// What the name of a run's group says: `tavix-PLACE-RUN-OWNER-START`, where PLACE is the data folder's
// device.inode and RUN a uuid, or the same with `.scope` after it, as the service manager's scope is named.
struct RunGroupName {
  std::string place;
  int owner = 0;
  long long start = 0;
};
std::optional<RunGroupName> read_group_name(std::string_view name);

// The root of the unified hierarchy, as this process's mounts show it.
std::optional<Path> unified_hierarchy();
// Whether the group is a real one of the unified hierarchy named `name`, where `name` is a run's, or a
// service manager's scope so named: the only groups that a record may have the program end.
bool is_group_named(const Path& group, std::string_view name);
// Ends every process of the group and of the groups under it at once; a fork meanwhile cannot escape. This
// process is never among them: a command that moved it into its own group sees it moved back first, to the
// group where it was when it made its run's group, and a group that still holds it is not ended.
bool kill_group(const Path& group);
// Whether no process is left in the group or under it.
bool is_group_empty(const Path& group);
// Waits, through its events, until the group is empty, for at most `patience`.
bool wait_until_empty(const Path& group, std::chrono::milliseconds patience);
// Removes the group and those under it, when they are empty; the service manager removes its scopes.
void remove_group(const Path& group);

}  // namespace tavix::os

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <map>
#include <mutex>
#include <ranges>
#include <set>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <tavix/base/log.h>
#include <tavix/base/mutex.h>
#include <tavix/base/text.h>
#include <tavix/base/uuid.h>
#include <tavix/os/command_ledger.h>

#include "command_groups.h"

namespace tavix::os {

// Who a process is: its id and its start time, in clock ticks since boot. A start time of 0 is unknown, as in
// the records of older versions, which listed only the groups.
struct Identity {
  int id = 0;
  long long start = 0;

  auto operator<=>(const Identity&) const = default;
};

namespace {

// A process as /proc shows it.
struct Seen {
  int parent = 0;
  int group = 0;
  int session = 0;
  long long start = 0;
  int threads = 0;
  bool zombie = false;
  bool marked = false;
};

}  // namespace

struct Recorded {
  enum class Kind { Leader, Left };

  Kind kind = Kind::Leader;
  int batch = 0;
  Identity process;
  // In the order recorded.
  std::uint64_t serial = 0;
};

// A command's control group, for as long as it may hold a process.
struct KeptGroup {
  int batch = 0;
  int slot = 0;
  int leader = 0;
  Path path;
  // Of its cgroup.events.
  int watch = -1;
  // Its command has ended: once empty, the group goes.
  bool ended = false;
};

namespace {

// A record's line, as the file holds it.
std::string line_of(const Recorded& entry) {
  return fmt::format("{} {} {} {}\n", entry.kind == Recorded::Kind::Leader ? "leader" : "left", entry.batch,
                     entry.process.id, entry.process.start);
}

// What the file holds of processes that are gone, once the records are pruned, before it is written anew
// with only the rest: at least this many lines, and as many as the records that remain.
constexpr std::size_t min_stale_lines = 64;

}  // namespace

struct CommandRecord {
  CommandRecord(Path file, std::string run, std::unique_ptr<RunGroup> group, std::string way)
      : file(std::move(file)),
        run(std::move(run)),
        group(std::move(group)),
        way(std::move(way)),
        watches(this->group ? inotify_init1(IN_CLOEXEC | IN_NONBLOCK) : -1) {}

  const Path file;
  const std::string run;
  // Nothing where the commands are kept on the record alone.
  const std::unique_ptr<RunGroup> group;
  const std::string way;
  // Tells when the events of a command's group change.
  const Descriptor watches;
  Mutex mutex;
  Descriptor descriptor GUARDED_BY(mutex);
  // The owner's, the folder's and the group's lines, which the file begins with.
  std::string heading GUARDED_BY(mutex);
  std::vector<Recorded> entries GUARDED_BY(mutex);
  std::uint64_t recorded GUARDED_BY(mutex) = 0;
  std::size_t stale_lines GUARDED_BY(mutex) = 0;
  std::set<std::pair<int, Identity>> left GUARDED_BY(mutex);
  // The leaders of the commands that may still run.
  std::set<Identity> running GUARDED_BY(mutex);
  int batches GUARDED_BY(mutex) = 0;
  std::vector<KeptGroup> groups GUARDED_BY(mutex);
  int slots GUARDED_BY(mutex) = 0;

  void add(Recorded entry) {
    const MutexLock lock(mutex);
    const bool is_leader = entry.kind == Recorded::Kind::Leader;
    if (!is_leader && !left.emplace(entry.batch, entry.process).second) return;
    if (is_leader) running.insert(entry.process);
    entry.serial = recorded++;
    entries.push_back(entry);
    append_whole(descriptor, line_of(entry)).ignore();
  }

  std::uint64_t next_serial() {
    const MutexLock lock(mutex);
    return recorded;
  }

  // Forgets, of what was recorded before `serial`, the processes that are `gone`: a process's identity
  // never comes back. A long build starts and ends many thousands.
  void prune(const std::set<Identity>& gone, std::uint64_t serial) {
    const MutexLock lock(mutex);
    // Compacted in this body rather than by a predicate, which the analysis would read without the lock.
    std::size_t kept = 0;
    for (std::size_t index = 0; index < entries.size(); ++index) {
      const auto& entry = entries[index];
      if (entry.serial < serial && gone.contains(entry.process)) {
        if (entry.kind == Recorded::Kind::Left) left.erase({entry.batch, entry.process});
        continue;
      }
      if (kept != index) entries[kept] = entries[index];
      ++kept;
    }
    const auto removed = entries.size() - kept;
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(kept), entries.end());
    stale_lines += removed;
    if (stale_lines >= std::max(min_stale_lines, entries.size())) rewrite();
  }

  // The file anew, with only what is still recorded. The lines are written over the old ones, from the
  // start; a kill in between leaves old lines after new ones, and the next start ends what either names.
  void rewrite() REQUIRES(mutex) {
    std::string content = heading;
    for (const auto& entry : entries) content += line_of(entry);
    const int flags = fcntl(descriptor.get(), F_GETFL);
    if (flags < 0 || fcntl(descriptor.get(), F_SETFL, flags & ~O_APPEND) != 0) return;
    if (lseek(descriptor.get(), 0, SEEK_SET) == 0 && overwrite(descriptor, content)) stale_lines = 0;
    fcntl(descriptor.get(), F_SETFL, flags);
  }

  std::vector<Recorded> of_batch(std::optional<int> batch) {
    const MutexLock lock(mutex);
    std::vector<Recorded> found;
    for (const auto& entry : entries) {
      if (!batch || entry.batch == *batch) found.push_back(entry);
    }
    return found;
  }

  // The groups of one batch's commands, or of one command of it.
  std::vector<Path> groups_of(int batch, std::optional<int> leader = std::nullopt) {
    const MutexLock lock(mutex);
    std::vector<Path> found;
    for (const auto& kept : groups) {
      if (kept.batch == batch && (!leader || kept.leader == *leader)) found.push_back(kept.path);
    }
    return found;
  }

  // Removes the groups of commands that have ended once nothing runs in them any more.
  void remove_empty_groups() {
    std::vector<KeptGroup> candidates;
    {
      const MutexLock lock(mutex);
      for (const auto& kept : groups) {
        if (kept.ended) candidates.push_back(kept);
      }
    }
    std::set<int> removed;
    for (const auto& kept : candidates) {
      if (!is_group_empty(kept.path)) continue;
      inotify_rm_watch(watches.get(), kept.watch);
      remove_group(kept.path);
      removed.insert(kept.slot);
    }
    const MutexLock lock(mutex);
    std::erase_if(groups, [&](const KeptGroup& kept) { return removed.contains(kept.slot); });
  }
};

namespace {

constexpr std::size_t max_environment_size = 4 * 1024 * 1024;
constexpr std::size_t max_status_size = 4096;
constexpr std::size_t max_children_size = 1 << 20;
constexpr std::size_t max_record_size = 16 * 1024 * 1024;
// A process may fork while the others are being ended; each round catches what the last one missed.
constexpr int max_rounds = 200;
constexpr auto pause_between_rounds = 5ms;
constexpr auto survey_interval = 100ms;
// When the commands have ended and only what they left runs on.
constexpr auto idle_survey_interval = 2s;
// How long an ended group may take to empty once killed, at the quit and at a start.
constexpr auto emptying_patience = 1s;

constexpr Log logger{"tavix_os::command_ledger"};

template <typename Number>
std::optional<Number> positive(std::string_view text) {
  const auto number = text::parse_integer<Number>(text);
  if (!number || *number <= 0) return std::nullopt;
  return number;
}

// The rest of a file of /proc; nothing when it cannot be read, as with another user's process.
std::string read_proc(const Path& path, std::size_t limit) {
  const auto file = Descriptor::adopt(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file) return {};
  return read_up_to(*file, limit).value_or("");
}

// The fields after the name, which may itself hold spaces and brackets: state, parent, group, session, …,
// and the start time, the 22nd field of the line.
std::optional<Seen> status_of(const Path& folder) {
  const auto status = read_proc(folder / "stat", max_status_size);
  const auto name_end = status.rfind(')');
  if (name_end == std::string::npos) return std::nullopt;
  const auto words = text::split_whitespace(std::string_view(status).substr(name_end + 1));
  constexpr std::size_t start_field = 19;
  if (words.size() <= start_field) return std::nullopt;
  const auto parent = text::parse_integer<int>(words[1]);
  const auto group = text::parse_integer<int>(words[2]);
  const auto session = text::parse_integer<int>(words[3]);
  const auto start = text::parse_integer<long long>(words[start_field]);
  constexpr std::size_t threads_field = 17;
  const auto threads = text::parse_integer<int>(words[threads_field]);
  if (!parent || !group || !session || !start) return std::nullopt;
  return Seen{.parent = *parent,
              .group = *group,
              .session = *session,
              .start = *start,
              .threads = threads.value_or(0),
              .zombie = words[0] == "Z"};
}

Path folder_of(int id) {
  return fmt::format("/proc/{}", id);
}

std::optional<long long> start_of(int id) {
  const auto seen = status_of(folder_of(id));
  if (!seen || seen->zombie) return std::nullopt;
  return seen->start;
}

bool is_alive(const Identity& process) {
  return process.start != 0 && start_of(process.id) == process.start;
}

std::string boot_id() {
  return std::string(text::trim(read_proc("/proc/sys/kernel/random/boot_id", max_status_size)));
}

std::optional<std::string> identity_of_folder(const Path& folder) {
  struct stat status{};
  if (::stat(folder.c_str(), &status) != 0) return std::nullopt;
  return fmt::format("{} {}", status.st_dev, status.st_ino);
}

// The name of a run's control group, which carries its folder's device and inode, as the record's "folder"
// line has them, the run's id and its owner's.
std::string group_name(std::string_view folder, std::string_view run, const Identity& owner) {
  auto place = std::string(folder);
  std::ranges::replace(place, ' ', '.');
  return fmt::format("tavix-{}-{}-{}-{}", place, run, owner.id, owner.start);
}

// The children of a process, as each of its threads lists those that it forked; `threads` says that it has
// only its main thread, whose list alone is read.
std::vector<int> children_of(int id, int threads = 0) {
  std::vector<int> children;
  if (threads == 1) {
    const auto listed = read_proc(fmt::format("/proc/{0}/task/{0}/children", id), max_children_size);
    for (const auto word : text::split_whitespace(listed)) {
      if (const auto child = positive<int>(word)) children.push_back(*child);
    }
    return children;
  }
  std::error_code error;
  for (std::filesystem::directory_iterator task(folder_of(id) / "task", error), end; !error && task != end;
       task.increment(error)) {
    const auto listed = read_proc(task->path() / "children", max_children_size);
    for (const auto word : text::split_whitespace(listed)) {
      if (const auto child = positive<int>(word)) children.push_back(*child);
    }
  }
  return children;
}

// Those of `roots` that still live, and all that descends from them, as they are now: the cost of the look
// is that of the commands' own processes, whatever else runs on the computer.
std::set<Identity> with_descendants(const std::vector<Identity>& roots) {
  std::set<Identity> found;
  std::set<int> seen;
  std::vector<int> next;
  for (const auto& root : roots) {
    if (is_alive(root) && seen.insert(root.id).second) {
      found.insert(root);
      next.push_back(root.id);
    }
  }
  while (!next.empty()) {
    const int id = next.back();
    next.pop_back();
    for (const int child : children_of(id)) {
      if (!seen.insert(child).second) continue;
      // A zombie forks no more, and takes no signal.
      const auto start = start_of(child);
      if (!start) continue;
      found.insert({child, *start});
      next.push_back(child);
    }
  }
  return found;
}

// Signals the process that was looked at, and no other that has taken its id since.
bool signal_process(const Identity& process, int number) {
  const auto handle = Descriptor::adopt(static_cast<int>(syscall(SYS_pidfd_open, process.id, 0)));
  if (!handle || start_of(process.id) != process.start) return false;
  return syscall(SYS_pidfd_send_signal, handle->get(), number, nullptr, 0) == 0;
}

// A process that was stopped, and the handle through which it was, taken before its start time was read:
// a signal through the handle reaches that process or none.
struct Stopped {
  Identity process;
  Descriptor handle;
};

// So many handles are kept while a command's processes are ended; past them, each is taken anew for the
// kill, and its start time looked at again, so that a low limit on descriptors still leaves a few.
constexpr std::size_t max_kept_handles = 256;

// Ends the processes and all that descends from them. Each is stopped first, so that it forks no more
// while the rest are found, and none is lost to a parent that ends before it; the children of each are read
// once it is stopped, and once more in a later round for a fork that was under way as the stop came.
void end_with_descendants(const std::vector<Identity>& roots) {
  std::map<int, Stopped> stopped;
  std::map<int, int> threads;
  std::vector<int> unread;
  // As found: each after its parent.
  std::vector<int> order;
  // A root by its recorded start time; a child by its parent, one of those stopped: an id taken anew since
  // the parent's list was read is not.
  const auto stop = [&](int id, std::optional<long long> start, int parent) {
    if (stopped.contains(id)) return;
    auto handle = Descriptor::adopt(static_cast<int>(syscall(SYS_pidfd_open, id, 0)));
    if (!handle) return;
    // A zombie forks no more, and takes no signal.
    const auto seen = status_of(folder_of(id));
    if (!seen || seen->zombie || (start && seen->start != *start) || (parent && seen->parent != parent))
      return;
    threads[id] = seen->threads;
    if (syscall(SYS_pidfd_send_signal, handle->get(), SIGSTOP, nullptr, 0) != 0) return;
    if (stopped.size() >= max_kept_handles) handle = Descriptor();
    stopped.emplace(id, Stopped{.process = {id, seen->start}, .handle = std::move(*handle)});
    order.push_back(id);
    unread.push_back(id);
  };
  for (const auto& root : roots) {
    if (root.start != 0) stop(root.id, root.start, 0);
  }
  for (int round = 0; round < max_rounds && !unread.empty(); ++round) {
    const auto found = stopped.size();
    while (!unread.empty()) {
      const int id = unread.back();
      unread.pop_back();
      for (const int child : children_of(id, threads[id])) stop(child, std::nullopt, id);
    }
    if (stopped.size() == found && round > 0) break;
    // Once more, all of them.
    for (const auto& [id, process] : stopped) unread.push_back(id);
  }
  // Those found last first, and the command last: when it has ended, nothing that it started runs on, and
  // none is handed to another parent on the way.
  for (const int id : order | std::views::reverse) {
    const auto& process = stopped.at(id);
    if (process.handle) {
      syscall(SYS_pidfd_send_signal, process.handle.get(), SIGKILL, nullptr, 0);
    } else {
      signal_process(process.process, SIGKILL);
    }
  }
}

std::vector<Identity> processes_of(const std::vector<Recorded>& entries) {
  std::vector<Identity> processes;
  for (const auto& entry : entries) {
    if (entry.process.start != 0) processes.push_back(entry.process);
  }
  return processes;
}

// The marks of the records of older versions, which listed groups alone: those of one run.
bool is_marked(std::string_view environment, std::string_view run) {
  const auto entry = fmt::format("{}{}=", '\0', CommandLedger::variable);
  for (auto at = environment.find(entry); at != std::string_view::npos;
       at = environment.find(entry, at + 1)) {
    auto value = environment.substr(at + entry.size());
    value = value.substr(0, value.find('\0'));
    if (value == run || value.starts_with(fmt::format("{}.", run))) return true;
  }
  return false;
}

// Every process but ours, with whether it carries the run's mark. Only a start after a kill looks so.
std::map<int, Seen> look_around(std::string_view run) {
  std::map<int, Seen> found;
  std::error_code error;
  for (std::filesystem::directory_iterator entry("/proc", error), end; !error && entry != end;
       entry.increment(error)) {
    const auto id = positive<int>(entry->path().filename().native());
    if (!id || *id == getpid()) continue;
    auto seen = status_of(entry->path());
    if (!seen || seen->zombie) continue;
    seen->marked = is_marked('\0' + read_proc(entry->path() / "environ", max_environment_size), run);
    found.emplace(*id, *seen);
  }
  return found;
}

// What a killed run's commands started after the program last looked, and that lost its parent when the
// command's keeper died with the program: it still carries the run's mark, and it is still in the session
// that a leader made, whose id no other process can have taken while it holds one. The mark alone ends
// nothing, as anyone may be given a copy of it.
void end_marked_in_sessions(std::string_view run, const std::vector<Recorded>& entries) {
  std::set<int> sessions;
  for (const auto& entry : entries) {
    if (entry.kind == Recorded::Kind::Leader) sessions.insert(entry.process.id);
  }
  if (sessions.empty()) return;
  std::vector<Identity> roots;
  for (const auto& [id, process] : look_around(run)) {
    if (process.marked && sessions.contains(process.session)) roots.push_back({id, process.start});
  }
  end_with_descendants(roots);
}

// Ends what a record of an older version names, as that version did: each group that holds a process with
// the run's mark, until none is left.
void end_older_groups(std::string_view run, const std::set<int>& groups) {
  for (int round = 0; round < max_rounds; ++round) {
    const auto found = look_around(run);
    std::set<int> held;
    for (const auto& [id, process] : found) {
      if (process.marked && groups.contains(process.group)) held.insert(process.group);
    }
    bool any = false;
    for (const auto& [id, process] : found) {
      if ((process.marked || held.contains(process.group)) && signal_process({id, process.start}, SIGKILL))
        any = true;
    }
    if (!any) return;
    std::this_thread::sleep_for(pause_between_rounds);
  }
}

struct Parsed {
  std::string boot;
  Identity owner;
  std::string folder;
  std::string place;
  std::string group;
  std::vector<Recorded> entries;
  std::set<int> older_groups;
};

Parsed parse_record(std::string_view record) {
  Parsed parsed;
  for (const auto line : text::split(record, "\n")) {
    if (const auto place = text::strip_prefix(line, "place ")) {
      parsed.place = std::string(*place);
      continue;
    }
    if (const auto group = text::strip_prefix(line, "group ")) {
      parsed.group = std::string(*group);
      continue;
    }
    const auto words = text::split_whitespace(line);
    if (words.size() == 1) {
      // An older version's line: a group and nothing else.
      if (const auto group = positive<int>(words[0])) parsed.older_groups.insert(*group);
      continue;
    }
    if (words.size() == 3 && words[0] == "folder") {
      parsed.folder = fmt::format("{} {}", words[1], words[2]);
      continue;
    }
    if (words.size() != 4) continue;
    const auto id = positive<int>(words[2]);
    const auto start = positive<long long>(words[3]);
    if (!id || !start) continue;
    if (words[0] == "owner") {
      parsed.boot = words[1];
      parsed.owner = {*id, *start};
    } else if (const auto batch = text::parse_integer<int>(words[1]); batch && words[0] == "leader") {
      parsed.entries.push_back({.kind = Recorded::Kind::Leader, .batch = *batch, .process = {*id, *start}});
    } else if (batch && words[0] == "left") {
      parsed.entries.push_back({.kind = Recorded::Kind::Left, .batch = *batch, .process = {*id, *start}});
    }
  }
  return parsed;
}

// Records what the commands that run have started so far, so that a process that then renames itself,
// clears its environment and loses its parent is still known after the program was killed. It looks at the
// commands' own processes and their descendants only.
void survey(CommandRecord& record, std::chrono::steady_clock::time_point& last) {
  std::set<Identity> running;
  {
    const MutexLock lock(record.mutex);
    running = record.running;
  }
  const bool any_runs = std::ranges::any_of(running, is_alive);
  const auto now = std::chrono::steady_clock::now();
  if (!any_runs && now - last < idle_survey_interval) return;
  // What is recorded from here on may have started after the look.
  const auto looked_at = record.next_serial();
  const auto entries = record.of_batch(std::nullopt);
  if (entries.empty()) return;
  last = now;
  std::map<int, std::vector<Identity>> by_batch;
  for (const auto& entry : entries) by_batch[entry.batch].push_back(entry.process);
  std::set<Identity> known;
  for (const auto& entry : entries) known.insert(entry.process);
  std::set<Identity> alive;
  for (const auto& [batch, roots] : by_batch) {
    for (const auto& process : with_descendants(roots)) {
      alive.insert(process);
      if (!known.contains(process))
        record.add({.kind = Recorded::Kind::Left, .batch = batch, .process = process});
    }
  }
  std::set<Identity> gone;
  for (const auto& entry : entries) {
    if (!alive.contains(entry.process)) gone.insert(entry.process);
  }
  {
    const MutexLock lock(record.mutex);
    std::erase_if(record.running, [&](const Identity& leader) { return gone.contains(leader); });
  }
  record.prune(gone, looked_at);
}

// Watches the groups of the commands through their events, and removes each once its command has ended
// and nothing is left in it: no process is looked at.
void watch_groups(CommandRecord& record, const std::stop_token& stop) {
  const auto woken = Descriptor::adopt(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!woken) return;
  const std::stop_callback wake(stop, [&] {
    const std::uint64_t one = 1;
    // NOLINTNEXTLINE(cert-err33-c): a full counter wakes the poll as well.
    write(woken->get(), &one, sizeof one);
  });
  while (!stop.stop_requested()) {
    std::array ready{pollfd{.fd = record.watches.get(), .events = POLLIN},
                     pollfd{.fd = woken->get(), .events = POLLIN}};
    if (poll(ready.data(), ready.size(), -1) < 0 && errno != EINTR) return;
    char drained[4096];
    while (read(record.watches.get(), drained, sizeof drained) > 0) {
    }
    record.remove_empty_groups();
  }
}

// Where a folder is: its device and inode, and its path. A copy elsewhere has neither; a backup restored in
// the folder's place has its path.
struct Place {
  std::string identity;
  std::string path;

  bool holds(const Parsed& record) const {
    return record.folder == identity || (!record.place.empty() && record.place == path);
  }
};

// The record of a run that nobody holds locked any more. It is ended only when it was made in this very
// folder, on this boot, by a program that has ended: a copy of the folder, or a run that still lives, keeps
// its processes. A record that names a group, as every run in groups writes, ends only a group named after
// the record's run and owner, and nothing by a process id that it gives, which anyone could have written
// there.
void end_earlier_run(const Path& file, const Place& folder) {
  auto record = open_for_append(file);
  if (!record || !lock_exclusively(*record)) return;
  const auto parsed = parse_record(read_file(file, max_record_size).value_or(""));
  const auto run = file.filename().string();
  const bool older_version = parsed.folder.empty() && parsed.boot.empty();
  if (!older_version) {
    const bool same_boot = parsed.boot == boot_id();
    const bool here = folder.holds(parsed);
    if (here && same_boot && start_of(parsed.owner.id) == parsed.owner.start) return;
    if (!here || !same_boot) {
      // Made elsewhere, or before the last boot, which nothing of it outlived. One that stays is judged so
      // again at the next start.
      remove_file(file).ignore();
      return;
    }
  }
  if (!parsed.group.empty()) {
    // A run in groups ends nothing by a process id, whichever way the new run keeps its own.
    if (is_group_named(parsed.group, group_name(parsed.folder, run, parsed.owner))) {
      kill_group(parsed.group);
      wait_until_empty(parsed.group, emptying_patience);
      remove_group(parsed.group);
    }
  } else {
    // A run on the record's way, or of an older version, is ended by the record's rules, also by a start in
    // groups: an upgrade, or a start that got a group after one that did not.
    end_with_descendants(processes_of(parsed.entries));
    end_marked_in_sessions(run, parsed.entries);
    if (!parsed.older_groups.empty()) end_older_groups(run, parsed.older_groups);
  }
  // Its processes are ended: read again at the next start, it ends nothing more.
  remove_file(file).ignore();
}

// Ends what the killed runs of this folder left in the groups beside the new run's, also one whose record is
// gone. Only the direct children of that group that carry this folder's name are looked at: another folder's
// groups are its own next start's to end and remove.
void end_groups_left_beside(const Path& beside, std::string_view folder) {
  auto place = std::string(folder);
  std::ranges::replace(place, ' ', '.');
  std::error_code error;
  for (std::filesystem::directory_iterator entry(beside, error), end; !error && entry != end;
       entry.increment(error)) {
    const auto name = read_group_name(entry->path().filename().string());
    if (!name || name->place != place || start_of(name->owner) == name->start) continue;
    if (kill_group(entry->path())) wait_until_empty(entry->path(), emptying_patience);
    if (is_group_empty(entry->path())) remove_group(entry->path());
  }
}

}  // namespace

CommandBatch::CommandBatch(std::shared_ptr<CommandRecord> record, int number)
    : record_(std::move(record)), number_(number), mark_(fmt::format("{}.{}", record_->run, number)) {}

CommandBatch::~CommandBatch() = default;

SystemResult<Descriptor> CommandBatch::make_group(int& slot) {
  if (!record_->group) return Descriptor();
  // A command may have made the group that the next slot names: that slot is skipped, and never shared.
  constexpr int max_tries = 1000;
  SystemResult<Descriptor> made = fail_system(std::errc::file_exists);
  std::string name;
  for (int tries = 0; tries < max_tries; ++tries) {
    {
      const MutexLock lock(record_->mutex);
      slot = ++record_->slots;
    }
    name = fmt::format("{}.{}", number_, slot);
    made = record_->group->add(name);
    if (made || made.error().kind() != std::errc::file_exists) break;
  }
  auto procs = TRY(std::move(made));
  const auto path = record_->group->path() / name;
  const int watch = inotify_add_watch(record_->watches.get(), (path / "cgroup.events").c_str(), IN_MODIFY);
  const MutexLock lock(record_->mutex);
  record_->groups.push_back({.batch = number_, .slot = slot, .path = path, .watch = watch});
  return procs;
}

void CommandBatch::note_start(int leader, int slot) {
  if (record_->group) {
    const MutexLock lock(record_->mutex);
    for (auto& kept : record_->groups) {
      if (kept.slot == slot) kept.leader = leader;
    }
    return;
  }
  // It may have ended already, but it is not reaped yet.
  if (const auto seen = status_of(folder_of(leader)))
    record_->add({.kind = Recorded::Kind::Leader, .batch = number_, .process = {leader, seen->start}});
}

void CommandBatch::note_end(int leader, std::string_view held) {
  if (record_->group) {
    {
      const MutexLock lock(record_->mutex);
      for (auto& kept : record_->groups) {
        if (kept.batch == number_ && kept.leader == leader) kept.ended = true;
      }
    }
    record_->remove_empty_groups();
    return;
  }
  {
    const MutexLock lock(record_->mutex);
    std::erase_if(record_->running, [&](const Identity& running) { return running.id == leader; });
  }
  std::vector<Identity> roots;
  for (const auto line : text::split(held, "\n")) {
    const auto words = text::split_whitespace(line);
    if (words.size() != 2) continue;
    const auto id = positive<int>(words[0]);
    const auto start = positive<long long>(words[1]);
    if (id && start) roots.push_back({*id, *start});
  }
  for (const auto& process : with_descendants(roots))
    record_->add({.kind = Recorded::Kind::Left, .batch = number_, .process = process});
}

void CommandBatch::end_command(int leader) {
  if (record_->group) {
    for (const auto& group : record_->groups_of(number_, leader)) kill_group(group);
    return;
  }
  std::vector<Recorded> entries;
  for (const auto& entry : record_->of_batch(number_)) {
    if (entry.kind == Recorded::Kind::Leader && entry.process.id == leader) entries.push_back(entry);
  }
  end_with_descendants(processes_of(entries));
}

void CommandBatch::end_all() {
  if (record_->group) {
    for (const auto& group : record_->groups_of(number_)) kill_group(group);
    return;
  }
  end_with_descendants(processes_of(record_->of_batch(number_)));
}

SystemResult<std::unique_ptr<CommandLedger>> CommandLedger::open(const Path& folder, LedgerOptions options) {
  TRY(create_private_folders(folder));
  const auto here = identity_of_folder(folder);
  const auto own_start = start_of(getpid());
  if (!here || !own_start) return fail_system(std::errc::no_such_file_or_directory);
  std::error_code ignored;
  auto path = std::filesystem::canonical(folder, ignored).string();
  // A line of the record holds it whole.
  if (path.contains('\n')) path.clear();
  const Place place{.identity = *here, .path = path};
  auto run = Uuid::random().to_string();
  const Identity owner{getpid(), *own_start};
  std::string way = "control groups are not asked for";
  auto group = options.groups ? RunGroup::open(group_name(*here, run, owner), way) : nullptr;
  if (group && group->path().string().contains('\n')) group.reset();
  // A folder that cannot be read to its end leaves the rest for the next start; the range form would throw.
  std::error_code error;
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    if (Uuid::parse(entry->path().filename().string())) end_earlier_run(entry->path(), place);
  }
  if (group) end_groups_left_beside(group->path().parent_path(), *here);
  auto file = folder / run;
  auto descriptor = TRY(open_for_append(file));
  TRY(lock_exclusively(descriptor));
  auto heading = fmt::format("owner {} {} {}\nfolder {}\n{}{}", boot_id(), owner.id, owner.start, *here,
                             path.empty() ? "" : fmt::format("place {}\n", path),
                             group ? fmt::format("group {}\n", group->path().string()) : "");
  TRY(append_whole(descriptor, heading));
  if (group) {
    logger.info("commands are kept in {}", way);
  } else {
    logger.info("commands are kept on their record, by process: {}", way);
  }
  auto record =
      std::make_shared<CommandRecord>(std::move(file), std::move(run), std::move(group), std::move(way));
  {
    const MutexLock lock(record->mutex);
    record->descriptor = std::move(descriptor);
    record->heading = std::move(heading);
  }
  return std::unique_ptr<CommandLedger>(new CommandLedger(std::move(record)));
}

CommandLedger::CommandLedger(std::shared_ptr<CommandRecord> record)
    : record_(std::move(record)), surveyor_([record = record_](const std::stop_token& stop) {
        if (record->group) {
          watch_groups(*record, stop);
          return;
        }
        std::mutex mutex;
        std::condition_variable_any never;
        std::unique_lock lock(mutex);
        std::chrono::steady_clock::time_point last;
        while (!never.wait_for(lock, stop, survey_interval, [] { return false; }) && !stop.stop_requested())
          survey(*record, last);
      }) {}

CommandLedger::~CommandLedger() {
  // A survey that went on would record, and so keep, what is being ended.
  surveyor_.request_stop();
  surveyor_.join();
  end_all();
  if (record_->group) wait_until_empty(record_->group->path(), emptying_patience);
  // As above: a record whose processes are ended is harmless when read again.
  remove_file(record_->file).ignore();
}

bool CommandLedger::keeps_groups() const {
  return record_->group != nullptr;
}

const std::string& CommandLedger::way() const {
  return record_->way;
}

std::shared_ptr<CommandBatch> CommandLedger::batch() {
  int number = 0;
  {
    const MutexLock lock(record_->mutex);
    number = ++record_->batches;
  }
  return std::shared_ptr<CommandBatch>(new CommandBatch(record_, number));
}

void CommandLedger::end_all() {
  if (record_->group) {
    kill_group(record_->group->path());
    return;
  }
  end_with_descendants(processes_of(record_->of_batch(std::nullopt)));
}

}  // namespace tavix::os

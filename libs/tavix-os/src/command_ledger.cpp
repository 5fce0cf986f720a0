#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <tavix/base/mutex.h>
#include <tavix/base/text.h>
#include <tavix/base/uuid.h>
#include <tavix/os/command_ledger.h>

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
  CommandRecord(Path file, std::string run) : file(std::move(file)), run(std::move(run)) {}

  const Path file;
  const std::string run;
  Mutex mutex;
  Descriptor descriptor GUARDED_BY(mutex);
  // The owner's and the folder's lines, which the file begins with.
  std::string heading GUARDED_BY(mutex);
  std::vector<Recorded> entries GUARDED_BY(mutex);
  std::uint64_t recorded GUARDED_BY(mutex) = 0;
  std::size_t stale_lines GUARDED_BY(mutex) = 0;
  std::set<std::pair<int, Identity>> left GUARDED_BY(mutex);
  // By batch, the leaders of the commands that may still run, and of those whose group or session may still
  // hold a process.
  std::set<std::pair<int, Identity>> running GUARDED_BY(mutex);
  // The leaders that have ended and are ours to reap.
  std::set<int> released GUARDED_BY(mutex);
  int batches GUARDED_BY(mutex) = 0;

  void add(Recorded entry) {
    const MutexLock lock(mutex);
    const bool is_leader = entry.kind == Recorded::Kind::Leader;
    if (!is_leader && !left.emplace(entry.batch, entry.process).second) return;
    if (is_leader) running.emplace(entry.batch, entry.process);
    entry.serial = recorded++;
    entries.push_back(entry);
    // This run ends it from `entries`; without the line, a later run after a kill finds it by its mark alone.
    append_whole(descriptor, line_of(entry)).ignore();
  }

  std::uint64_t next_serial() {
    const MutexLock lock(mutex);
    return recorded;
  }

  // Forgets, of what was recorded before `serial`, the processes that are not among those `found`: a
  // process's identity never comes back. A leader is kept while its group or its session holds a process,
  // and a running leader until the survey lets it go. A long build starts and ends many thousands.
  void prune(const std::map<int, Seen>& found, std::uint64_t serial);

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
};

namespace {

constexpr std::size_t max_environment_size = 4 * 1024 * 1024;
constexpr std::size_t max_status_size = 4096;
constexpr std::size_t max_record_size = 16 * 1024 * 1024;
// A process may fork while the others are being ended; each round catches what the last one missed.
constexpr int max_rounds = 200;
constexpr auto pause_between_rounds = 5ms;
constexpr auto survey_interval = 100ms;
// When the commands have ended and only what they left runs on.
constexpr auto idle_survey_interval = 2s;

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

}  // namespace

void CommandRecord::prune(const std::map<int, Seen>& found, std::uint64_t serial) {
  const auto alive = [&](const Identity& process) {
    const auto seen = found.find(process.id);
    return seen != found.end() && seen->second.start == process.start;
  };
  const auto holds = [&](int leader) {
    return std::ranges::any_of(found, [&](const auto& process) {
      return process.second.group == leader || process.second.session == leader;
    });
  };
  const MutexLock lock(mutex);
  // Compacted in this body rather than by a predicate, which the analysis would read without the lock.
  std::size_t kept = 0;
  for (std::size_t index = 0; index < entries.size(); ++index) {
    const auto& entry = entries[index];
    bool ended = entry.serial < serial && !alive(entry.process);
    if (ended && entry.kind == Recorded::Kind::Leader) {
      ended = !running.contains({entry.batch, entry.process}) && !holds(entry.process.id);
    } else if (ended) {
      left.erase({entry.batch, entry.process});
    }
    if (ended) continue;
    if (kept != index) entries[kept] = entries[index];
    ++kept;
  }
  const auto removed = entries.size() - kept;
  entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(kept), entries.end());
  stale_lines += removed;
  if (stale_lines >= std::max(min_stale_lines, entries.size())) rewrite();
}

namespace {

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
  if (!parent || !group || !session || !start) return std::nullopt;
  return Seen{
      .parent = *parent, .group = *group, .session = *session, .start = *start, .zombie = words[0] == "Z"};
}

Path folder_of(int id) {
  return fmt::format("/proc/{}", id);
}

std::optional<long long> start_of(int id) {
  const auto seen = status_of(folder_of(id));
  if (!seen || seen->zombie) return std::nullopt;
  return seen->start;
}

std::string boot_id() {
  return std::string(text::trim(read_proc("/proc/sys/kernel/random/boot_id", max_status_size)));
}

std::optional<std::string> identity_of_folder(const Path& folder) {
  struct stat status{};
  if (::stat(folder.c_str(), &status) != 0) return std::nullopt;
  return fmt::format("{} {}", status.st_dev, status.st_ino);
}

// The marks that a search looks for: those of one batch of a run, or of all its batches.
struct Marks {
  std::string run;
  std::optional<int> batch;

  bool found_in(std::string_view environment) const {
    const auto entry = fmt::format("{}{}=", '\0', CommandLedger::variable);
    for (auto at = environment.find(entry); at != std::string_view::npos;
         at = environment.find(entry, at + 1)) {
      auto value = environment.substr(at + entry.size());
      value = value.substr(0, value.find('\0'));
      // Older versions marked all the commands of a run alike.
      if (value == run && !batch) return true;
      const auto number = text::strip_prefix(value, run + '.');
      if (number && (!batch || *number == std::to_string(*batch))) return true;
    }
    return false;
  }
};

struct Target {
  std::optional<Marks> marks;
  std::vector<Recorded> entries;
};

// Every process but ours, as far as we may see into it. `whole`, when given, tells whether every entry of
// /proc was read.
std::map<int, Seen> look_around(const std::optional<Marks>& marks, bool* whole = nullptr) {
  std::map<int, Seen> found;
  const auto own = getpid();
  // This runs on the surveying thread as well, where a throw would end the program.
  std::error_code error;
  for (std::filesystem::directory_iterator entry("/proc", error), end; !error && entry != end;
       entry.increment(error)) {
    const auto id = positive<int>(entry->path().filename().native());
    if (!id || *id == own) continue;
    auto seen = status_of(entry->path());
    if (!seen) continue;
    if (marks && !seen->zombie)
      seen->marked = marks->found_in('\0' + read_proc(entry->path() / "environ", max_environment_size));
    found.emplace(*id, *seen);
  }
  if (whole) *whole = !error;
  return found;
}

// The processes of the target's commands among those found.
std::set<int> find_ours(const std::map<int, Seen>& found, const Target& target) {
  std::set<int> ours;
  std::set<int> groups;
  std::set<int> sessions;
  for (const auto& [id, process] : found) {
    if (process.marked) ours.insert(id);
  }
  for (const auto& entry : target.entries) {
    const auto process = found.find(entry.process.id);
    const bool known = entry.process.start != 0;
    if (known && process != found.end() && process->second.start == entry.process.start)
      ours.insert(entry.process.id);
    if (entry.kind != Recorded::Kind::Leader) continue;
    groups.insert(entry.process.id);
    // Leaders began sessions of their own only once their start was recorded as well.
    if (known) sessions.insert(entry.process.id);
  }
  // A group or a session is the one a leader made for as long as it holds one of ours: its id is not free
  // before it is empty.
  for (std::size_t before = 0; !ours.empty() && ours.size() != before;) {
    before = ours.size();
    std::set<int> held;
    for (const int id : ours) {
      const auto& process = found.at(id);
      if (groups.contains(process.group)) held.insert(process.group);
      if (sessions.contains(process.session)) held.insert(process.session);
    }
    for (const auto& [id, process] : found) {
      if (held.contains(process.group) || held.contains(process.session) || ours.contains(process.parent))
        ours.insert(id);
    }
  }
  return ours;
}

// Ends the target's processes until none is left. Each is looked at again once a pidfd holds it, so that the
// signal goes to the process that was looked at, even if the one first seen under that id has gone since.
void end_processes(const Target& target) {
  for (int round = 0; round < max_rounds; ++round) {
    const auto found = look_around(target.marks);
    bool any = false;
    for (const int id : find_ours(found, target)) {
      // A zombie takes no signal but is still listed.
      if (found.at(id).zombie) continue;
      const auto handle = Descriptor::adopt(static_cast<int>(syscall(SYS_pidfd_open, id, 0)));
      if (!handle || start_of(id) != found.at(id).start) continue;
      if (syscall(SYS_pidfd_send_signal, handle->get(), SIGKILL, nullptr, 0) == 0) any = true;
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
  std::vector<Recorded> entries;
};

Parsed parse_record(std::string_view record) {
  Parsed parsed;
  for (const auto line : text::split(record, "\n")) {
    if (const auto place = text::strip_prefix(line, "place ")) {
      parsed.place = std::string(*place);
      continue;
    }
    const auto words = text::split_whitespace(line);
    if (words.size() == 1) {
      // An older version's line: a group and nothing else.
      if (const auto group = positive<int>(words[0])) parsed.entries.push_back({.process = {.id = *group}});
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
// clears its environment and loses its group is still known after the program was killed.
void survey(CommandRecord& record, std::chrono::steady_clock::time_point& last) {
  std::set<std::pair<int, Identity>> running;
  std::set<int> released;
  {
    const MutexLock lock(record.mutex);
    running = record.running;
    released = record.released;
  }
  const bool any_runs = std::ranges::any_of(running, [](const auto& leader) {
    const auto seen = status_of(folder_of(leader.second.id));
    return seen && !seen->zombie && seen->start == leader.second.start;
  });
  const auto now = std::chrono::steady_clock::now();
  if (running.empty() || (!any_runs && now - last < idle_survey_interval)) return;
  last = now;
  // What is recorded from here on may have started after the look.
  const auto looked_at = record.next_serial();
  bool whole = false;
  const auto found = look_around(std::nullopt, &whole);
  std::set<std::pair<int, Identity>> ended;
  const auto is_empty = [&](int leader) {
    return std::ranges::none_of(found, [&](const auto& process) {
      return process.first != leader && (process.second.group == leader || process.second.session == leader);
    });
  };
  std::set<int> batches;
  for (const auto& [batch, leader] : running) {
    const auto seen = found.find(leader.id);
    if (seen == found.end() || seen->second.start != leader.start) {
      ended.emplace(batch, leader);
      continue;
    }
    // An ended leader is ours to reap; it is kept until the ids of its group and session can go.
    if (seen->second.zombie && released.contains(leader.id) && is_empty(leader.id)) {
      waitpid(leader.id, nullptr, WNOHANG);
      ended.emplace(batch, leader);
      continue;
    }
    batches.insert(batch);
  }
  // What the batch has recorded so far leads to what it started since.
  for (const int batch : batches) {
    for (const int id : find_ours(found, {.entries = record.of_batch(batch)})) {
      const auto& process = found.at(id);
      if (!process.zombie)
        record.add({.kind = Recorded::Kind::Left, .batch = batch, .process = {id, process.start}});
    }
  }
  {
    const MutexLock lock(record.mutex);
    for (const auto& leader : ended) {
      record.running.erase(leader);
      record.released.erase(leader.second.id);
    }
  }
  if (whole) record.prune(found, looked_at);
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
// its processes.
void end_earlier_run(const Path& file, const Place& folder) {
  auto record = open_for_append(file);
  if (!record || !lock_exclusively(*record)) return;
  const auto parsed = parse_record(read_file(file, max_record_size).value_or(""));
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
  end_processes({.marks = Marks{.run = file.filename().string()}, .entries = parsed.entries});
  // Its processes are ended: read again at the next start, it ends nothing more.
  remove_file(file).ignore();
}

}  // namespace

CommandBatch::CommandBatch(std::shared_ptr<CommandRecord> record, int number)
    : record_(std::move(record)), number_(number), mark_(fmt::format("{}.{}", record_->run, number)) {}

CommandBatch::~CommandBatch() = default;

void CommandBatch::note_start(int leader) {
  // It may have ended already, but it is not reaped yet.
  const auto seen = status_of(folder_of(leader));
  if (seen)
    record_->add({.kind = Recorded::Kind::Leader, .batch = number_, .process = {leader, seen->start}});
}

void CommandBatch::note_end(int leader, std::string_view held) {
  {
    const MutexLock lock(record_->mutex);
    record_->released.insert(leader);
  }
  std::set<Identity> left;
  for (const auto line : text::split(held, "\n")) {
    const auto words = text::split_whitespace(line);
    if (words.size() != 2) continue;
    const auto id = positive<int>(words[0]);
    const auto start = positive<long long>(words[1]);
    if (!id || !start) continue;
    left.insert({*id, *start});
    record_->add({.kind = Recorded::Kind::Left, .batch = number_, .process = {*id, *start}});
  }
  std::vector<Recorded> entries;
  for (const auto& entry : record_->of_batch(number_)) {
    const bool leader_of_it = entry.kind == Recorded::Kind::Leader && entry.process.id == leader;
    if (leader_of_it || (entry.kind == Recorded::Kind::Left && left.contains(entry.process)))
      entries.push_back(entry);
  }
  const Target target{.marks = Marks{.run = record_->run, .batch = number_}, .entries = entries};
  const auto found = look_around(target.marks);
  for (const int id : find_ours(found, target)) {
    const auto& process = found.at(id);
    if (id != leader && !process.zombie)
      record_->add({.kind = Recorded::Kind::Left, .batch = number_, .process = {id, process.start}});
  }
}

void CommandBatch::end_command(int leader) {
  Target target;
  for (const auto& entry : record_->of_batch(number_)) {
    if (entry.kind == Recorded::Kind::Leader && entry.process.id == leader) target.entries.push_back(entry);
  }
  end_processes(target);
}

void CommandBatch::end_all() {
  end_processes(
      {.marks = Marks{.run = record_->run, .batch = number_}, .entries = record_->of_batch(number_)});
}

SystemResult<std::unique_ptr<CommandLedger>> CommandLedger::open(const Path& folder) {
  TRY(create_private_folders(folder));
  const auto here = identity_of_folder(folder);
  const auto own_start = start_of(getpid());
  if (!here || !own_start) return fail_system(std::errc::no_such_file_or_directory);
  std::error_code ignored;
  auto path = std::filesystem::canonical(folder, ignored).string();
  // A line of the record holds it whole.
  if (path.contains('\n')) path.clear();
  const Place place{.identity = *here, .path = path};
  // A folder that cannot be read to its end leaves the rest for the next start; the range form would throw.
  std::error_code error;
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    if (Uuid::parse(entry->path().filename().string())) end_earlier_run(entry->path(), place);
  }
  auto run = Uuid::random().to_string();
  auto file = folder / run;
  auto descriptor = TRY(open_for_append(file));
  TRY(lock_exclusively(descriptor));
  auto heading = fmt::format("owner {} {} {}\nfolder {}\n{}", boot_id(), getpid(), *own_start, *here,
                             path.empty() ? "" : fmt::format("place {}\n", path));
  TRY(append_whole(descriptor, heading));
  auto record = std::make_shared<CommandRecord>(std::move(file), std::move(run));
  {
    const MutexLock lock(record->mutex);
    record->descriptor = std::move(descriptor);
    record->heading = std::move(heading);
  }
  return std::unique_ptr<CommandLedger>(new CommandLedger(std::move(record)));
}

CommandLedger::CommandLedger(std::shared_ptr<CommandRecord> record)
    : record_(std::move(record)), surveyor_([record = record_](const std::stop_token& stop) {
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
  // As above: a record whose processes are ended is harmless when read again.
  remove_file(record_->file).ignore();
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
  end_processes({.marks = Marks{.run = record_->run}, .entries = record_->of_batch(std::nullopt)});
}

}  // namespace tavix::os

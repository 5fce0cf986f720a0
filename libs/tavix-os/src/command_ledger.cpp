#include <charconv>
#include <csignal>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <tavix/base/text.h>
#include <tavix/base/uuid.h>
#include <tavix/os/command_ledger.h>

namespace tavix::os {
namespace {

constexpr std::size_t max_environment_size = 4 * 1024 * 1024;
constexpr std::size_t max_status_size = 4096;
// A process may fork while the others are being ended; each round catches what the last one missed.
constexpr int max_rounds = 200;
constexpr auto pause_between_rounds = 5ms;

std::optional<int> number_in(std::string_view text) {
  int number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size() || number <= 0) return std::nullopt;
  return number;
}

// The rest of a file of /proc; nothing when it cannot be read, as with another user's process.
std::string read_proc(const Path& path, std::size_t limit) {
  const auto file = Descriptor::adopt(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file) return {};
  return read_up_to(*file, limit).value_or("");
}

// The process group, from the field after the name, which may itself hold spaces and brackets.
std::optional<int> group_in_status(std::string_view status) {
  const auto name_end = status.rfind(')');
  if (name_end == std::string_view::npos) return std::nullopt;
  // state, parent, group
  const auto words = text::split_whitespace(status.substr(name_end + 1));
  if (words.size() < 3) return std::nullopt;
  return number_in(words[2]);
}

struct Seen {
  int group = 0;
  bool marked = false;
};

// What /proc shows of one process now; nothing for one that is gone.
std::optional<Seen> look_at(int id, const std::set<std::string>& marks) {
  const Path folder = fmt::format("/proc/{}", id);
  const auto group = group_in_status(read_proc(folder / "stat", max_status_size));
  if (!group) return std::nullopt;
  const auto environment = '\0' + read_proc(folder / "environ", max_environment_size);
  Seen seen{.group = *group};
  for (const auto& mark : marks) {
    const auto entry = '\0' + std::string(CommandLedger::variable) + '=' + mark + '\0';
    seen.marked = seen.marked || environment.contains(entry);
  }
  return seen;
}

// Every process but ours, as far as we may see into it.
std::map<int, Seen> look_around(const std::set<std::string>& marks) {
  std::map<int, Seen> found;
  const auto own = getpid();
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
    const auto id = number_in(entry.path().filename().native());
    if (!id || *id == own) continue;
    if (const auto seen = look_at(*id, marks)) found.emplace(*id, *seen);
  }
  return found;
}

// Ends the marked processes and the members of the listed groups that hold one, until none is left. Each is
// looked at again once a pidfd holds it, so that the signal goes to the process that was looked at, even if
// the one first seen under that id has gone since.
void end_processes(const std::set<std::string>& marks, const std::set<int>& groups) {
  if (marks.empty()) return;
  for (int round = 0; round < max_rounds; ++round) {
    const auto found = look_around(marks);
    std::set<int> held_groups;
    for (const auto& [id, process] : found) {
      if (process.marked && groups.contains(process.group)) held_groups.insert(process.group);
    }
    const auto is_ours = [&](const Seen& process) {
      return process.marked || held_groups.contains(process.group);
    };
    bool any = false;
    for (const auto& [id, process] : found) {
      if (!is_ours(process)) continue;
      const auto handle = Descriptor::adopt(static_cast<int>(syscall(SYS_pidfd_open, id, 0)));
      const auto now = handle ? look_at(id, marks) : std::nullopt;
      if (!now || !is_ours(*now)) continue;
      // A zombie takes no signal but is still listed; its environment reads empty, so it is not counted.
      if (syscall(SYS_pidfd_send_signal, handle->get(), SIGKILL, nullptr, 0) == 0 && now->marked) any = true;
    }
    if (!any) return;
    std::this_thread::sleep_for(pause_between_rounds);
  }
}

std::set<int> groups_in(std::string_view record) {
  std::set<int> groups;
  for (const auto line : text::split(record, "\n")) {
    if (const auto group = number_in(line)) groups.insert(*group);
  }
  return groups;
}

// The record of a run that has ended, whose lock nobody holds any more.
void end_earlier_run(const Path& file) {
  auto record = open_for_append(file);
  if (!record || !lock_exclusively(*record)) return;
  const auto mark = file.filename().string();
  end_processes({mark}, groups_in(read_file(file, max_environment_size).value_or("")));
  // Its processes are ended: read again at the next start, it ends nothing more.
  remove_file(file).ignore();
}

}  // namespace

SystemResult<std::unique_ptr<CommandLedger>> CommandLedger::open(const Path& folder) {
  TRY(create_private_folders(folder));
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    if (Uuid::parse(entry.path().filename().string())) end_earlier_run(entry.path());
  }
  auto mark = Uuid::random().to_string();
  auto file = folder / mark;
  auto record = TRY(open_for_append(file));
  TRY(lock_exclusively(record));
  return std::unique_ptr<CommandLedger>(
      new CommandLedger(std::move(file), std::move(record), std::move(mark)));
}

CommandLedger::~CommandLedger() {
  end_all();
  // As above: a ledger whose processes are ended is harmless when read again.
  remove_file(file_).ignore();
}

void CommandLedger::note_group(int leader) {
  const MutexLock lock(mutex_);
  // Without the line the group's processes are still found by the mark in their environment; only one that
  // dropped the mark would escape.
  append_whole(record_, fmt::format("{}\n", leader)).ignore();
}

void CommandLedger::end_all() {
  const MutexLock lock(mutex_);
  end_processes({mark_}, groups_in(read_file(file_, max_environment_size).value_or("")));
}

}  // namespace tavix::os

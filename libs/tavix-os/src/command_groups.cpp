/*
 * Keeps the processes of a run's commands in control groups, so that they can be killed and
 * counted together, however they fork. RunGroup::open() makes the run's group under this process's
 * own group where it may, and otherwise asks the user's service manager for a scope; add() then
 * makes a group in it for each command. The free functions take bare paths and need no RunGroup.
 * To clear a group, call kill_group(), then wait_until_empty(), then remove_group(), as the kernel
 * removes no group that holds a live process. The two halves share only `home`, which open() sets
 * and kill_group() uses to move this process out of harm's way.
 */
#include "command_groups.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <tavix/base/mutex.h>
#include <tavix/base/scope_exit.h>
#include <tavix/base/text.h>
#include <tavix/os/environment.h>

namespace tavix::os {
namespace {

// Where this process sat when it made its run's group, under the hierarchy's root.
Mutex home_mutex;
// Empty until RunGroup::open() has found this process's group; holds_this_process() then has
// nowhere to move the process to.
std::optional<Path> home GUARDED_BY(home_mutex);

// Longer files are cut here without an error.
constexpr std::size_t max_table_size = 1 << 20;
constexpr std::size_t max_events_size = 4096;
// How long the service manager may take to make a scope and move its first process there.
constexpr auto scope_patience = 2s;
constexpr auto call_timeout_ms = 5000;

// A file that cannot be opened or read gives the same empty text as an empty one. is_group_empty()
// relies on this for a group that is gone.
std::string read_small(const Path& path) {
  const auto file = Descriptor::adopt(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file) return {};
  return read_up_to(*file, max_table_size).value_or("");
}

// A mount point as /proc/self/mountinfo writes it: space, tab, newline and backslash in octal.
std::string unescaped(std::string_view text) {
  std::string plain;
  for (std::size_t at = 0; at < text.size(); ++at) {
    // More than three bytes left means the backslash and three digits are there in full; a shorter
    // tail is copied as it stands.
    if (text[at] == '\\' && text.size() - at > 3) {
      const auto digits = text.substr(at + 1, 3);
      if (std::ranges::all_of(digits, [](char digit) { return digit >= '0' && digit <= '7'; })) {
        // "\040" has the digits 0, 4 and 0: 0 << 6 | 4 << 3 | 0 is 32, a space.
        plain += static_cast<char>(((digits[0] - '0') << 6) | ((digits[1] - '0') << 3) | (digits[2] - '0'));
        at += 3;
        continue;
      }
    }
    plain += text[at];
  }
  return plain;
}

// The group that this process sits in, as a path under the hierarchy's root: "/" at the root.
std::optional<std::string> own_group() {
  const auto groups = read_small("/proc/self/cgroup");
  for (const auto line : text::split(groups, "\n")) {
    // The unified hierarchy's line starts with "0::"; version 1 hierarchies have other numbers.
    // The kernel adds " (deleted)" to the path of a group that was removed, and such a path leads
    // nowhere.
    const auto path = text::strip_prefix(line, "0::");
    if (path && path->starts_with('/') && !path->ends_with(" (deleted)")) return std::string(*path);
  }
  return std::nullopt;
}

// Where the service manager marks a group as handed to the processes in it.
bool is_delegated(const Path& group) {
  // Reading a trusted attribute takes privileges, so an ordinary process learns of delegation from
  // the user one.
  for (const char* name : {"trusted.delegate", "user.delegate"}) {
    char value[8] = {};
    // One byte less than the buffer keeps a zero at the end for the string_view. A longer value
    // makes the call fail and counts as not delegated.
    if (getxattr(group.c_str(), name, value, sizeof value - 1) > 0 && std::string_view(value) == "1")
      return true;
  }
  return false;
}

// Whether a process of ours may join the group: a child tries it, and the group is left as it was.
bool may_join(const Path& group) {
  const auto probe = group / "probe";
  // An existing "probe" also fails here, so two callers cannot test the same group at once.
  if (mkdir(probe.c_str(), 0755) != 0) return false;
  const auto procs = Descriptor::adopt(::open((probe / "cgroup.procs").c_str(), O_WRONLY | O_CLOEXEC));
  bool joined = false;
  if (procs) {
    // The child only writes and exits, which is safe after a fork in a program with threads.
    const pid_t child = fork();
    // "0" stands for the process that writes it, so the child moves itself and this process stays
    // where it is.
    if (child == 0) _exit(write(procs->get(), "0", 1) == 1 ? 0 : 1);
    int status = 0;
    joined = child > 0 && TEMP_FAILURE_RETRY(waitpid(child, &status, 0)) == child && WIFEXITED(status) &&
             WEXITSTATUS(status) == 0;
  }
  // The child has been waited for, so the probe group is empty and the kernel lets it go.
  rmdir(probe.c_str());
  std::error_code ignored;
  // Older kernels have no cgroup.kill. kill_group() depends on it, so a group without it is turned
  // down even when it can be joined.
  return joined && std::filesystem::exists(group / "cgroup.kill", ignored);
}

// The address of the user's session bus, without starting one.
std::optional<std::string> session_bus() {
  if (auto address = environment_variable("DBUS_SESSION_BUS_ADDRESS"); address && !address->empty())
    return address;
  // With XDG_RUNTIME_DIR as /run/user/1000, a socket at /run/user/1000/bus gives
  // "unix:path=/run/user/1000/bus".
  const auto runtime = environment_variable("XDG_RUNTIME_DIR");
  if (!runtime || runtime->empty()) return std::nullopt;
  struct stat status{};
  const auto socket = Path(*runtime) / "bus";
  if (::stat(socket.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode)) return std::nullopt;
  return "unix:path=" + socket.string();
}

// Asks the user's service manager for a scope named `unit` with delegation, holding `process`: the way
// terminals put each tab in a unit of its own.
bool ask_for_scope(const std::string& address, const std::string& unit, pid_t process, std::string& why) {
  GError* error = nullptr;
  const ScopeExit free_error([&] {
    if (error) g_error_free(error);
  });
  // A connection of its own, not GLib's shared one. The message-bus flag makes GLib send the Hello
  // that a bus expects before other calls.
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (!bus) {
    why = fmt::format("no session bus: {}", error ? error->message : "unknown");
    return false;
  }
  const ScopeExit free_bus([&] { g_object_unref(bus); });
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a(sv)"));
  const auto pid = static_cast<guint32>(process);
  g_variant_builder_add(&properties, "(sv)", "Description", g_variant_new_string("Tavix agent commands"));
  g_variant_builder_add(&properties, "(sv)", "PIDs",
                        g_variant_new_fixed_array(G_VARIANT_TYPE_UINT32, &pid, 1, sizeof pid));
  // Without delegation the manager would keep the groups below the scope to itself, and add()
  // needs to make some.
  g_variant_builder_add(&properties, "(sv)", "Delegate", g_variant_new_boolean(TRUE));
  // Has the manager unload the unit even after it failed, so that a dead scope does not linger
  // under its name.
  g_variant_builder_add(&properties, "(sv)", "CollectMode", g_variant_new_string("inactive-or-failed"));
  GVariantBuilder auxiliary;
  g_variant_builder_init(&auxiliary, G_VARIANT_TYPE("a(sa(sv))"));
  // The reply only names the queued job. The process may not have moved yet, which is why open()
  // goes on to group_of_once_in().
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.systemd1", "/org/freedesktop/systemd1", "org.freedesktop.systemd1.Manager",
      "StartTransientUnit",
      g_variant_new("(ssa(sv)a(sa(sv)))", unit.c_str(), "fail", &properties, &auxiliary),
      G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, call_timeout_ms, nullptr, &error);
  if (!reply) {
    why = fmt::format("no scope from the user's service manager: {}", error ? error->message : "unknown");
    return false;
  }
  g_variant_unref(reply);
  return true;
}

// The group of a process, once it is in one named `name`.
std::optional<std::string> group_of_once_in(pid_t process, std::string_view name) {
  // Looks at least once, then every 10 ms. A process that has ended reads as an empty table, so it
  // too gives nothing, but only after the full wait.
  const auto give_up = std::chrono::steady_clock::now() + scope_patience;
  for (;;) {
    const auto table = read_small(fmt::format("/proc/{}/cgroup", process));
    for (const auto line : text::split(table, "\n")) {
      const auto path = text::strip_prefix(line, "0::");
      // The slash makes the whole last component match: "/app.slice/x.scope" is in "x.scope",
      // "/app.slice/my-x.scope" is not.
      if (path && path->ends_with(fmt::format("/{}", name))) return std::string(*path);
    }
    if (std::chrono::steady_clock::now() > give_up) return std::nullopt;
    std::this_thread::sleep_for(10ms);
  }
}

// The leading slash has to go, since joining an absolute path would replace the hierarchy:
// /sys/fs/cgroup and "/user.slice" give /sys/fs/cgroup/user.slice.
Path under(const Path& hierarchy, std::string_view group) {
  return hierarchy / Path(group).relative_path();
}

}  // namespace

std::optional<Path> unified_hierarchy() {
  const auto mounts = read_small("/proc/self/mountinfo");
  for (const auto line : text::split(mounts, "\n")) {
    const auto halves = text::split_once(line, " - ");
    if (!halves) continue;
    const auto mount = text::split_whitespace(halves->before);
    const auto kind = text::split_whitespace(halves->after);
    // In "35 24 0:30 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw", field 3 is "/" and field 4 the
    // mount point. A mount that shows only a subtree has another root, and paths from
    // /proc/self/cgroup would not fit under it.
    constexpr std::size_t root_field = 3, point_field = 4;
    if (kind.empty() || kind[0] != "cgroup2" || mount.size() <= point_field || mount[root_field] != "/")
      continue;
    // Unescaped only after the split, or a space in the mount point would have cut it in two.
    return Path(unescaped(mount[point_field]));
  }
  return std::nullopt;
}

// Gives null when neither way works. `way` is set on every return: to where the groups are, or to
// why there are none.
std::unique_ptr<RunGroup> RunGroup::open(std::string_view name, std::string& way) {
  const auto hierarchy = unified_hierarchy();
  if (!hierarchy) {
    way = "no unified control-group hierarchy is mounted";
    return nullptr;
  }
  std::string why;
  if (const auto own = own_group()) {
    const auto here = under(*hierarchy, *own);
    {
      const MutexLock lock(home_mutex);
      // Only the first place counts: a later call may find the process somewhere else.
      if (!home) home = here;
    }
    // The root carries no delegation mark, so there the attempt itself decides.
    if (*own == "/" || is_delegated(here)) {
      const auto path = here / name;
      if (mkdir(path.c_str(), 0755) == 0) {
        if (may_join(path)) {
          way = fmt::format("control groups under {}", here.string());
          return std::unique_ptr<RunGroup>(new RunGroup(path, std::nullopt));
        }
        rmdir(path.c_str());
      }
      why = fmt::format("{} may not be written", here.string());
    } else {
      why = fmt::format("{} is not delegated", here.string());
    }
  }
  const auto address = session_bus();
  if (!address) {
    way = fmt::format("{}, and there is no session bus", why);
    return nullptr;
  }
  // A scope is made around a running process, so a sleeping child stands in until commands come.
  // Each early return below destroys it, which kills it.
  auto holder = Child::start(
      {.program = "sleep", .arguments = {"infinity"}, .output = Stream::Null, .errors = Stream::Null});
  if (!holder) {
    way = fmt::format("{}, and no process could hold a scope: {}", why, holder.error().message());
    return nullptr;
  }
  const auto unit = fmt::format("{}.scope", name);
  std::string refused;
  if (!ask_for_scope(*address, unit, holder->id(), refused)) {
    way = fmt::format("{}, and {}", why, refused);
    return nullptr;
  }
  const auto scope = group_of_once_in(holder->id(), unit);
  if (!scope || !may_join(under(*hierarchy, *scope))) {
    way = fmt::format("{}, and the scope {} may not be written", why, unit);
    return nullptr;
  }
  // The scope's own group then holds no process, so that the commands' groups may have controllers.
  const auto held = under(*hierarchy, *scope) / "holder";
  // Below the root, a group that holds processes cannot pass domain controllers on to its
  // children. If this move fails, the scope is still used with the holder where it was.
  if (mkdir(held.c_str(), 0755) == 0) {
    const auto procs = Descriptor::adopt(::open((held / "cgroup.procs").c_str(), O_WRONLY | O_CLOEXEC));
    if (procs) procs->write_some(std::to_string(holder->id())).ignore();
  }
  way = fmt::format("control groups in the scope {} of the user's service manager", *scope);
  // The holder must live as long as the RunGroup, for a scope ends with its last process.
  return std::unique_ptr<RunGroup>(new RunGroup(under(*hierarchy, *scope), std::move(*holder)));
}

RunGroup::RunGroup(Path path, std::optional<Child> holder)
    : path_(std::move(path)), holder_(std::move(holder)) {}

// Kills no command: a group that still has live processes stays. In a scope the holder's group
// stays too, since holder_ is destroyed only after this body; its end then empties the scope.
RunGroup::~RunGroup() {
  remove_group(path_);
}

// Gives the new group's open cgroup.procs, where writing a process id moves that process in. A
// name already in use fails, as mkdir does.
SystemResult<Descriptor> RunGroup::add(std::string_view name) const {
  const auto group = path_ / name;
  if (mkdir(group.c_str(), 0755) != 0) return fail_system();
  auto procs = Descriptor::adopt(::open((group / "cgroup.procs").c_str(), O_WRONLY | O_CLOEXEC));
  // adopt() has taken the errno of open() by now, so rmdir() cannot disturb the error returned.
  if (!procs) rmdir(group.c_str());
  return procs;
}

bool is_group_named(const Path& group, std::string_view name) {
  const auto hierarchy = unified_hierarchy();
  // Only a path in its plainest form passes: "/sys/fs/cgroup/a/../b" differs from its normal form
  // and is refused before its name is looked at.
  if (!hierarchy || !group.is_absolute() || group.lexically_normal() != group) return false;
  if (group.filename() != name && group.filename() != fmt::format("{}.scope", name)) return false;
  const auto inside = group.lexically_relative(*hierarchy);
  if (inside.empty() || *inside.begin() == "..") return false;
  struct statfs kind{};
  struct stat status{};
  // lstat() does not follow a link at the end of the path, so only a real folder passes.
  return statfs(group.c_str(), &kind) == 0 && kind.f_type == CGROUP2_SUPER_MAGIC &&
         lstat(group.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// "tavix-desk-a-b-c-d-e-4321-98765.scope" gives the place "desk", owner 4321 and start 98765. A
// dash in the place would make nine words and be refused. The five id parts are not checked.
std::optional<RunGroupName> read_group_name(std::string_view name) {
  auto rest = text::strip_prefix(name, "tavix-");
  if (!rest) return std::nullopt;
  if (rest->ends_with(".scope")) rest->remove_suffix(std::string_view(".scope").size());
  // The place, the five parts of the run's id, the owner's id and start.
  const auto words = text::split(*rest, "-");
  constexpr std::size_t word_count = 8;
  if (words.size() != word_count || words[0].empty()) return std::nullopt;
  const auto owner = text::parse_integer<int>(words[word_count - 2]);
  const auto start = text::parse_integer<long long>(words[word_count - 1]);
  if (!owner || !start || *owner <= 0 || *start <= 0) return std::nullopt;
  return RunGroupName{.place = std::string(words[0]), .owner = *owner, .start = *start};
}

namespace {

// Whether this process sits in the group or under it, after it was moved back home if it did.
bool holds_this_process(const Path& group) {
  const auto hierarchy = unified_hierarchy();
  const auto own = own_group();
  if (!hierarchy || !own) return false;
  const auto inside = [&](const Path& place) {
    // For the group /g, /g itself gives "." and /g/a gives "a", both inside; /h gives "../h",
    // outside.
    const auto relative = place.lexically_relative(group);
    return !relative.empty() && *relative.begin() != "..";
  };
  if (!inside(under(*hierarchy, *own))) return false;
  std::optional<Path> back;
  {
    const MutexLock lock(home_mutex);
    back = home;
  }
  // A home inside the group would be no way out, so the caller is told to leave the group alone.
  if (!back || inside(*back)) return true;
  const auto procs = Descriptor::adopt(::open((*back / "cgroup.procs").c_str(), O_WRONLY | O_CLOEXEC));
  if (!procs || !procs->write_some(std::to_string(getpid()))) return true;
  // Looks again after the write, and a place that cannot be read counts as still inside.
  const auto now = own_group();
  return !now || inside(under(*hierarchy, *now));
}

}  // namespace

// Sends SIGKILL to the group and those below it. Refuses when this process would be hit, after
// trying to move it home. True means the kill was asked for, not that the processes are gone.
bool kill_group(const Path& group) {
  if (holds_this_process(group)) return false;
  const auto file = Descriptor::adopt(::open((group / "cgroup.kill").c_str(), O_WRONLY | O_CLOEXEC));
  return file && write(file->get(), "1", 1) == 1;
}

bool is_group_empty(const Path& group) {
  const auto events = read_small(group / "cgroup.events");
  // A group that is gone holds nothing either.
  return events.empty() || events.contains("populated 0");
}

bool wait_until_empty(const Path& group, std::chrono::milliseconds patience) {
  const auto watches = Descriptor::adopt(inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
  // Without inotify there is no wait, just the state at this moment.
  if (!watches) return is_group_empty(group);
  // Watched before the first look: a change between that look and poll() then leaves an event, and
  // poll() returns at once instead of sleeping through it.
  inotify_add_watch(watches->get(), (group / "cgroup.events").c_str(), IN_MODIFY);
  const auto give_up = std::chrono::steady_clock::now() + patience;
  while (!is_group_empty(group)) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(give_up - std::chrono::steady_clock::now());
    // Part of a millisecond is cut to 0 and ends the wait. With no patience the group is still
    // looked at once.
    if (left <= 0ms) return false;
    pollfd ready{.fd = watches->get(), .events = POLLIN};
    // The result does not matter: after an event, a signal or a timeout alike, the loop looks at
    // the group again.
    poll(&ready, 1, static_cast<int>(left.count()));
    char drained[max_events_size];
    // Events left unread would make each later poll() return at once and the loop spin. The
    // descriptor is non-blocking, so the read ends when none are left.
    while (read(watches->get(), drained, sizeof drained) > 0) {
    }
  }
  return true;
}

namespace {

// The next group inside the open group that is not among `kept`, those that could not be removed.
std::optional<std::string> next_inside(int folder, const std::set<std::string>& kept) {
  // closedir() closes the descriptor it was given, so it gets a copy and the caller keeps its own.
  const int copy = fcntl(folder, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return std::nullopt;
  DIR* entries = fdopendir(copy);
  if (!entries) {
    close(copy);
    return std::nullopt;
  }
  const ScopeExit close_entries([&] { closedir(entries); });
  // NOLINTNEXTLINE(concurrency-mt-unsafe): no other thread reads this stream.
  while (const dirent* entry = readdir(entries)) {
    const std::string_view name = entry->d_name;
    // The group's control files are not folders and need no removal: they go with the group.
    if (entry->d_type != DT_DIR || name == "." || name == ".." || kept.contains(std::string(name))) continue;
    return std::string(name);
  }
  return std::nullopt;
}

}  // namespace

// Removes what it can and reports nothing. A scope's own folder is left to the service manager
// that made it; only the groups inside go.
void remove_group(const Path& group) {
  const bool keeps_top = group.filename().string().ends_with(".scope");
  auto parent = Descriptor::adopt(::open(group.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!parent) return;
  auto here = Descriptor::adopt(
      openat(parent->get(), group.filename().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!here) return;
  // Depth first, one descriptor at a time, however deep the groups go: each level keeps the names of its
  // groups that could not be removed, and the walk goes back up through "..".
  struct Level {
    std::string name;
    std::set<std::string> kept;
  };
  std::vector<Level> levels{{.name = group.filename().string()}};
  while (!levels.empty()) {
    // Goes down before removing, since the kernel refuses a group that still has groups inside.
    if (const auto inside = next_inside(here->get(), levels.back().kept)) {
      auto deeper = Descriptor::adopt(
          openat(here->get(), inside->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!deeper) {
        levels.back().kept.insert(*inside);
        continue;
      }
      here = std::move(deeper);
      levels.push_back({.name = *inside});
      continue;
    }
    const auto name = std::move(levels.back().name);
    levels.pop_back();
    if (levels.empty()) {
      if (!keeps_top) unlinkat(parent->get(), name.c_str(), AT_REMOVEDIR);
      return;
    }
    // Opened before the removal, while ".." still leads up from this group.
    auto above = Descriptor::adopt(openat(here->get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!above) return;
    here = std::move(above);
    // With a busy group a beside an empty b, a fails and is kept, b is removed, and the search
    // then finds nothing more and moves up. Without the record, a would be found and tried again
    // without end.
    if (unlinkat(here->get(), name.c_str(), AT_REMOVEDIR) != 0) levels.back().kept.insert(name);
  }
}

}  // namespace tavix::os

#include <algorithm>
#include <array>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <tavix/base/function_ref.h>
#include <tavix/base/mutex.h>
#include <tavix/base/text.h>
#include <tavix/os/command_ledger.h>
#include <tavix/os/files.h>
#include <tavix/os/process.h>

namespace tavix::os {
namespace {

constexpr std::string_view default_search_path = "/usr/local/bin:/usr/bin:/bin";
constexpr int signal_exit_base = 128;
constexpr int standard_stream_count = 3;
constexpr std::size_t max_held_size = 1 << 20;
constexpr std::size_t kept_stack_size = 64 * 1024;

// The parent-death signal fires when the *thread* that forked ends, and workers come and go. So every
// fork happens on this one thread, which lasts as long as the process.
class ForkingThread {
 public:
  static void run(FunctionRef<void()> job) {
    static auto* const instance = new ForkingThread;
    const std::scoped_lock one_caller(instance->callers_);
    MutexLock lock(instance->mutex_);
    instance->job_ = &job;
    instance->changed_.notify_all();
    lock.wait(instance->changed_, []() REQUIRES(instance->mutex_) { return instance->job_ == nullptr; });
  }

 private:
  ForkingThread() {
    std::thread([this] {
      for (MutexLock lock(mutex_);; changed_.notify_all()) {
        lock.wait(changed_, [&]() REQUIRES(mutex_) { return job_ != nullptr; });
        (*std::exchange(job_, nullptr))();
      }
    }).detach();
  }

  std::mutex callers_;
  Mutex mutex_;
  std::condition_variable changed_;
  FunctionRef<void()>* job_ GUARDED_BY(mutex_) = nullptr;
};

struct Pipe {
  Descriptor reading;
  Descriptor writing;
};

SystemResult<Pipe> make_pipe() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return fail_system();
  return Pipe{Descriptor(ends[0]), Descriptor(ends[1])};
}

// The child's end of a standard stream (none to inherit ours); a pipe's other end goes to `ours`.
SystemResult<Descriptor> open_stream(Stream stream, Watch::For our_purpose, Descriptor& ours) {
  if (stream == Stream::Inherit) return Descriptor();
  if (stream == Stream::Null) return Descriptor::adopt(open("/dev/null", O_RDWR | O_CLOEXEC));
  auto pipe = TRY(make_pipe());
  const bool we_read = our_purpose == Watch::For::Reading;
  ours = std::move(we_read ? pipe.reading : pipe.writing);
  if (fcntl(ours.get(), F_SETFL, O_NONBLOCK) != 0) return fail_system();
  return std::move(we_read ? pipe.writing : pipe.reading);
}

// Texts in the form that execve() takes.
class TextList {
 public:
  SystemResult<> assign(std::vector<std::string> texts) {
    texts_ = std::move(texts);
    for (auto& text : texts_) {
      if (text.contains('\0')) return fail(std::errc::invalid_argument, "nul byte found in provided data");
      pointers_.push_back(text.data());
    }
    pointers_.push_back(nullptr);
    return {};
  }

  char* const* get() const { return pointers_.data(); }

 private:
  std::vector<std::string> texts_;
  std::vector<char*> pointers_;
};

// All that the child needs, made before the fork: after it nothing may allocate or lock.
struct Launch {
  Path program;
  TextList arguments;
  TextList environment;
  std::array<Descriptor, standard_stream_count> streams;
  // For a recorded command: the cgroup.procs of its control group, which the keeper joins first, or where
  // there is none, where its keeper tells what it holds when the command ends.
  Descriptor group;
  Descriptor held;
  // Where the keeper's command tells why it could not start.
  int report = -1;
  // On which the keeper's command runs until it starts its program.
  std::unique_ptr<char[]> stack;
  pid_t parent = getpid();
};

SystemResult<> prepare(Launch& launch, const Command& command) {
  auto arguments = command.arguments;
  arguments.insert(arguments.begin(), command.program);
  TRY(launch.arguments.assign(std::move(arguments)));

  auto environment = command.environment ? *command.environment : current_environment();
  if (command.batch)
    environment.insert_or_assign(std::string(CommandLedger::variable), command.batch->mark());
  std::vector<std::string> variables;
  for (const auto& [name, value] : environment) variables.push_back(name + '=' + value);
  TRY(launch.environment.assign(std::move(variables)));
  TRY(TextList().assign({command.working_folder}));

  const auto search_path = environment.find("PATH");
  const auto program =
      command.program.contains('/')
          ? Path(command.program)
          : find_program(command.program,
                         search_path == environment.end() ? default_search_path : search_path->second);
  if (!program) return fail_system(std::errc::no_such_file_or_directory);
  launch.program = *program;
  return {};
}

// Writes the number in decimal at `at`, and returns the end.
char* put_number(char* at, long long number) {
  char digits[24];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number > 0);
  while (count > 0) *at++ = digits[--count];
  return at;
}

// The start time of a child, the 22nd field of its stat; 0 when it cannot be read. Nothing here allocates.
long long start_of_child(long long id) {
  char path[48] = "/proc/";
  *put_number(path + 6, id) = '\0';
  char* end = path + std::strlen(path);
  std::memcpy(end, "/stat", 6);
  const int file = open(path, O_RDONLY | O_CLOEXEC);
  if (file < 0) return 0;
  char status[1024];
  const auto size = read(file, status, sizeof status - 1);
  close(file);
  if (size <= 0) return 0;
  status[size] = '\0';
  const char* at = std::strrchr(status, ')');
  if (at == nullptr) return 0;
  // After the name: the state, which is the 3rd field, then up to the 22nd.
  for (int field = 2; field < 22 && at != nullptr; ++field) at = std::strchr(at + 1, ' ');
  if (at == nullptr) return 0;
  long long start = 0;
  for (++at; *at >= '0' && *at <= '9'; ++at) start = start * 10 + (*at - '0');
  return start;
}

// Writes into `held` each child that the keeper has, "id start" a line, as far as the pipe takes them.
void tell_held(int held) {
  const int list = open("/proc/thread-self/children", O_RDONLY | O_CLOEXEC);
  if (list < 0) return;
  char buffer[4096];
  long long id = 0;
  // Each id is followed by a space.
  bool told = true;
  for (ssize_t size = 0; told && (size = read(list, buffer, sizeof buffer)) > 0;) {
    for (ssize_t at = 0; told && at < size; ++at) {
      if (buffer[at] >= '0' && buffer[at] <= '9') {
        id = id * 10 + (buffer[at] - '0');
        continue;
      }
      if (const auto start = id > 0 ? start_of_child(id) : 0; start > 0) {
        char line[64];
        char* end = put_number(line, id);
        *end++ = ' ';
        end = put_number(end, start);
        *end++ = '\n';
        told = write(held, line, end - line) == end - line;
      }
      id = 0;
    }
  }
  close(list);
}

// Waits until none of the keeper's children has ended for 20 ms, so that what a daemon's first fork starts
// just before it ends, right after the command, still comes to the keeper. At once when it holds none.
void settle() {
  constexpr timespec pause{.tv_sec = 0, .tv_nsec = 5'000'000};
  for (int quiet = 0, round = 0; quiet < 4 && round < 40; ++round) {
    const pid_t ended = waitpid(-1, nullptr, WNOHANG);
    if (ended < 0 && errno != EINTR) return;
    quiet = ended > 0 ? 0 : quiet + 1;
    if (ended == 0) nanosleep(&pause, nullptr);
  }
}

// The command's own start, in its process: its streams, its folder and its program. Returns only on failure,
// with errno set.
void start_program(const Launch& launch, const Command& command) {
  for (int number = 0; number < standard_stream_count; ++number) {
    const auto& stream = launch.streams[number];
    if (stream && (dup2(stream.get(), number) < 0 || fcntl(number, F_SETFD, 0) != 0)) return;
  }
  // Libraries do not always set close-on-exec on what they open.
  close_range(standard_stream_count, ~0U, CLOSE_RANGE_CLOEXEC);
  for (const int shared : command.shared_descriptors) {
    if (fcntl(shared, F_SETFD, 0) != 0) return;
  }
  if (!command.working_folder.empty() && chdir(command.working_folder.c_str()) != 0) return;
  execve(launch.program.c_str(), launch.arguments.get(), launch.environment.get());
}

struct KeptCommand {
  const Launch* launch;
  const Command* command;
  pid_t keeper;
};

// Runs in the process of a keeper's command, which shares the keeper's memory until its program starts.
int start_kept_command(void* argument) {
  const auto& [launch, command, keeper] = *static_cast<const KeptCommand*>(argument);
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) == 0 && getppid() == keeper) start_program(*launch, *command);
  const int cause = errno;
  _exit(write(launch->report, &cause, sizeof cause) > 0 ? 127 : 126);
}

// A recorded command runs as the only child of a keeper, which leads the command's session and, as a child
// subreaper, gathers whatever the command's descendants leave when their own parent ends. Where there is no
// control group, when the command ends, the keeper tells what it holds then, so that a process that has left
// the session and blanked its mark is still known. It ends as the command did. Returns only on failure, with
// errno set.
void keep(const Launch& launch, const Command& command) {
  KeptCommand kept{.launch = &launch, .command = &command, .keeper = getpid()};
  // The command shares the keeper's memory until its program starts, which the keeper waits for: so the
  // program's memory is not copied once more for it.
  const pid_t started = clone(start_kept_command, launch.stack.get() + kept_stack_size,
                              CLONE_VM | CLONE_VFORK | SIGCHLD, &kept);
  if (started < 0) return;

  // A request to end is the command's to answer; the keeper ends when it has.
  // NOLINTNEXTLINE(cert-err33-c): these take any disposition.
  for (const int number : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE}) std::signal(number, SIG_IGN);
  const int held = launch.held.get();
  close_range(0, held - 1, 0);
  close_range(held + 1, ~0U, 0);
  int status = 0;
  for (pid_t ended = 0; ended != started;) {
    ended = waitpid(-1, &status, 0);
    if (ended < 0 && errno != EINTR) _exit(signal_exit_base - 1);
  }
  // In a control group, what the command left stays in it whoever its parent is: nothing to wait for.
  if (held >= 0) {
    settle();
    tell_held(held);
  }
  if (WIFEXITED(status)) _exit(WEXITSTATUS(status));
  const rlimit no_core{};
  setrlimit(RLIMIT_CORE, &no_core);
  // NOLINTNEXTLINE(cert-err33-c): a signal that ended the command takes its default.
  std::signal(WTERMSIG(status), SIG_DFL);
  ::kill(getpid(), WTERMSIG(status));
  _exit(signal_exit_base + WTERMSIG(status));
}

// Runs in the child and returns only on failure, with errno set.
void become(const Launch& launch, const Command& command) {
  // A recorded command's leader, its keeper, keeps for as long as the command runs whatever the command's
  // descendants start, even when their own parent ends.
  const bool recorded = command.batch != nullptr;
  // Joined first, so that nothing that the command starts is ever outside its group.
  if (launch.group && write(launch.group.get(), "0", 1) != 1) return;
  if ((recorded ? setsid() < 0 : setpgid(0, 0) != 0) || prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 ||
      getppid() != launch.parent || (recorded && prctl(PR_SET_CHILD_SUBREAPER, 1) != 0))
    return;
  // NOLINTNEXTLINE(cert-err33-c): only SIGKILL and SIGSTOP refuse, and they have their default already.
  for (int number = 1; number < NSIG; ++number) std::signal(number, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  pthread_sigmask(SIG_SETMASK, &none, nullptr);
  if (recorded) {
    keep(launch, command);
    return;
  }
  start_program(launch, command);
}

}  // namespace

std::optional<Path> find_program(std::string_view program, std::string_view search_path) {
  if (program.contains('\0')) return std::nullopt;
  for (const auto folder : text::split(search_path, ":")) {
    // A relative entry would let the working folder, which a model may write to, supply programs.
    if (!folder.starts_with('/')) continue;
    auto candidate = Path(folder) / program;
    if (std::error_code ignored; is_regular_file(candidate, ignored) && access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return std::nullopt;
}

std::optional<Path> find_program(std::string_view program) {
  return find_program(program, environment_variable("PATH").value_or(std::string(default_search_path)));
}

SystemResult<Child> Child::start(const Command& command) {
  Launch launch;
  TRY(prepare(launch, command));
  Child child;
  launch.streams[STDIN_FILENO] = TRY(open_stream(command.input, Watch::For::Writing, child.input_));
  launch.streams[STDOUT_FILENO] = TRY(open_stream(command.output, Watch::For::Reading, child.output_));
  launch.streams[STDERR_FILENO] = TRY(open_stream(command.errors, Watch::For::Reading, child.errors_));

  int slot = 0;
  if (command.batch) launch.group = TRY(command.batch->make_group(slot));
  if (command.batch && !launch.group) {
    auto held = TRY(make_pipe());
    // The keeper tells what the pipe takes and no more, since it is read once the keeper has ended.
    if (fcntl(held.writing.get(), F_SETFL, O_NONBLOCK) != 0) return fail_system();
    launch.held = std::move(held.writing);
    child.held_ = std::move(held.reading);
  }
  // A successful exec closes this pipe; a failure sends its errno through it.
  auto report = TRY(make_pipe());
  launch.report = report.writing.get();
  if (command.batch) launch.stack = std::make_unique<char[]>(kept_stack_size);
  int cause = 0;
  ForkingThread::run([&] {
    child.id_ = fork();
    if (child.id_ == 0) become(launch, command);
    cause = errno;
    if (child.id_ == 0) _exit(write(report.writing.get(), &cause, sizeof cause) > 0 ? 127 : 126);
  });
  if (child.id_ < 0) return fail_system(cause);
  if (command.batch) command.batch->note_start(child.id_, slot);
  report.writing.close();
  if (TEMP_FAILURE_RETRY(read(report.reading.get(), &cause, sizeof cause)) > 0) return fail_system(cause);

  child.handle_ = TRY(Descriptor::adopt(static_cast<int>(syscall(SYS_pidfd_open, child.id_, 0))));
  return child;
}

Child::Child(Child&& other) noexcept
    : id_(std::exchange(other.id_, -1)),
      handle_(std::move(other.handle_)),
      input_(std::move(other.input_)),
      output_(std::move(other.output_)),
      errors_(std::move(other.errors_)),
      held_(std::move(other.held_)),
      spare_descendants_(other.spare_descendants_) {}

// The child is reaped only here. Until then its id cannot be reused, so a signal never hits a stranger.
Child::~Child() {
  if (id_ <= 0) return;
  if (!spare_descendants_) kill();
  ::kill(id_, SIGKILL);
  TEMP_FAILURE_RETRY(waitpid(id_, nullptr, 0));
}

SystemResult<int> Child::wait(const Wait& wait) const {
  if (!exit_code()) TRY(wait_for(exit_watch(), wait));
  if (const auto code = exit_code()) return *code;
  return fail_system(std::errc::no_child_process);
}

std::optional<int> Child::exit_code() const {
  siginfo_t info{};
  if (waitid(P_PID, static_cast<id_t>(id_), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == 0)
    return std::nullopt;
  return info.si_code == CLD_EXITED ? info.si_status : signal_exit_base + info.si_status;
}

std::string Child::held_at_end() {
  if (!held_ || !exit_code()) return {};
  // Its keeper has ended, and with it the pipe's last writer but for a fork that is about to exec.
  auto held = read_up_to(held_, max_held_size).value_or("");
  held_.close();
  return held;
}

void Child::terminate() const {
  if (id_ > 0) killpg(id_, SIGTERM);
}

void Child::kill() const {
  if (id_ <= 0) return;
  killpg(id_, SIGKILL);
  ::kill(id_, SIGKILL);  // It may have left its group.
}

}  // namespace tavix::os

// The one way to start a child process: no shell, a process group of its own, default signal handling,
// and no descriptor but those asked for. A child dies with this process, even when that is killed.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <tavix/os/descriptor.h>
#include <tavix/os/environment.h>

namespace tavix::os {

class CommandBatch;

enum class Stream { Null, Pipe, Inherit };

struct Command {
  // A name without a slash is looked up in the child's own PATH.
  std::string program;
  std::vector<std::string> arguments;
  // Empty for ours.
  Path working_folder;
  // The child's whole environment; ours when absent.
  std::optional<Environment> environment;
  Stream input = Stream::Null;
  Stream output = Stream::Pipe;
  Stream errors = Stream::Pipe;
  // Stay open in the child under the same numbers.
  std::vector<int> shared_descriptors;
  // Marks the child and records it, so that neither it nor what it starts outlives the program. The child
  // then leads a session of its own, in a control group of its own where the ledger has them, and is the
  // subreaper of what it starts.
  CommandBatch* batch = nullptr;
};

// The executable file that `program` names, given a PATH value.
std::optional<Path> find_program(std::string_view program, std::string_view search_path);
// The same in our own PATH.
std::optional<Path> find_program(std::string_view program);

// A running child. Destroying it kills its whole process group and leaves no zombie.
// Any thread may signal it while another waits.
class Child {
 public:
  static SystemResult<Child> start(const Command& command);
  Child(Child&& other) noexcept;
  ~Child();

  int id() const { return id_; }

  // Our non-blocking ends of the streams that are pipes. Closing the input ends the child's input.
  Descriptor& input() { return input_; }
  Descriptor& output() { return output_; }
  Descriptor& errors() { return errors_; }

  // The exit code, 128 plus the signal for a child that one ended. May be called again.
  SystemResult<int> wait(const Wait& wait = {}) const;
  // Nothing while it runs.
  std::optional<int> exit_code() const;
  // Becomes ready when the child ends, for wait_for_any().
  Watch exit_watch() const { return {.descriptor = handle_.get()}; }

  // For a command of a batch that has ended: the processes that it left to its keeper, "id start" a line.
  std::string held_at_end();

  // SIGTERM and SIGKILL, to the whole group.
  void terminate() const;
  void kill() const;

  // What the child started and left running outlives this object.
  void spare_descendants() { spare_descendants_ = true; }

 private:
  Child() = default;

  int id_ = -1;
  Descriptor handle_;
  Descriptor input_;
  Descriptor output_;
  Descriptor errors_;
  Descriptor held_;
  bool spare_descendants_ = false;
};

struct RunOptions {
  // Sent to the child's input, which is then closed.
  std::string_view input;
  // When it ends, the group is killed.
  Wait wait;
  // For each of the two streams; the rest is read and dropped.
  std::size_t max_output_size = 16 * 1024 * 1024;
  bool spare_descendants = false;
};

struct RunOutput {
  enum class Ending { Exited, TimedOut, Stopped };

  Ending ending = Ending::Exited;
  int exit_code = 0;
  // Bytes, not yet text.
  std::string output;
  std::string errors;
  bool output_cut = false;
  bool errors_cut = false;

  bool succeeded() const { return ending == Ending::Exited && exit_code == 0; }
};

// Runs a command to its end, serving all three pipes at once. Once the program has ended, a descendant
// that still holds a pipe delays the return by a second at most.
SystemResult<RunOutput> run(Command command, const RunOptions& options = {});

}  // namespace tavix::os

// What the rest of the library needs of a hypervisor. qemu_runtime.h has the real one.
// Every operation blocks and is safe on any thread.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tavix/base/result.h>
#include <tavix/base/wait.h>

namespace tavix::vm {

// A host folder that the guest sees. Read-only is enforced on the host.
struct Mount {
  std::string guest_folder;
  std::filesystem::path host_folder;
  bool read_only = false;

  bool operator==(const Mount&) const = default;
};

struct VmSpec {
  std::string name;
  std::string image;
  int processors = 0;
  int memory_mib = 0;
};

struct GuestEvent {
  enum class Kind { Output, ErrorOutput, Exited };

  Kind kind = Kind::Output;
  std::string bytes;
  int exit_code = 0;
};

// A program in the guest. Letting go of it kills the program if it still runs.
class GuestProcess {
 public:
  virtual ~GuestProcess() = default;

  // These two only queue, so they return even while the VM is paused.
  virtual Result<> write(std::string_view input) = 0;
  virtual Result<> close_input() = 0;

  // Nothing when the wait ends first. Fails when the program could not start or the VM has ended.
  virtual Result<std::optional<GuestEvent>> next_event(const Wait& wait) = 0;
};

// One boot of a VM. Letting go of it stops the VM.
class Machine {
 public:
  virtual ~Machine() = default;

  virtual Result<std::unique_ptr<GuestProcess>> start(const std::vector<std::string>& command) = 0;

  // Each is harmless when repeated. A stopped VM keeps its disk and its place in the catalog.
  virtual Result<> pause() = 0;
  virtual Result<> resume() = 0;
  virtual Result<> stop() = 0;
};

class VmRuntime {
 public:
  virtual ~VmRuntime() = default;

  // Makes sure that VMs can be run, which takes minutes the first time.
  virtual Result<> install() = 0;
  virtual bool is_installed() const = 0;

  // Both give a freshly booted VM with exactly these mounts; attach() first stops one that is running.
  virtual Result<std::shared_ptr<Machine>> create(const VmSpec& spec, const std::vector<Mount>& mounts) = 0;
  virtual Result<std::shared_ptr<Machine>> attach(const std::string& name,
                                                  const std::vector<Mount>& mounts) = 0;

  virtual Result<std::vector<std::string>> list() const = 0;
  // Stops the VM if it runs, and deletes it with its disk.
  virtual Result<> remove(const std::string& name) = 0;

  // For quitting: stops every VM, ends an install or boot in progress and refuses further ones.
  virtual void stop_all() = 0;
};

struct ShellRun {
  std::string command;
  std::string_view input;
  // For each of the two streams; what comes after it is counted and dropped.
  std::size_t output_limit = std::size_t{32} << 20;
  Wait wait;
};

struct ShellOutput {
  int exit_code = 0;
  std::string output;
  std::string error_output;
  std::size_t output_size = 0;  // before the limit
};

// Runs a command line with the guest's `sh`. Returns when that shell exits, whatever it left in the
// background.
Result<ShellOutput> run_shell(Machine& machine, const ShellRun& run);

}  // namespace tavix::vm

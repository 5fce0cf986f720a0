#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stop_token>

#include <tavix/base/time.h>
#include <tavix/core/sandbox.h>

namespace tavix::os {
class CommandBatch;
}

namespace tavix::core {

struct HostLimits {
  // Kept of each output stream; the rest is read and dropped.
  std::uint64_t max_output_bytes = 0;
  Duration timeout{};
};

// Runs an agent's commands on this computer, without a shell and with nothing on their input. Any number
// of threads may run commands at once.
class HostRuntime {
 public:
  // `stopping` ends the commands that are running; `batch`, when there is one, records them all.
  HostRuntime(HostLimits limits, std::stop_token stopping, std::shared_ptr<os::CommandBatch> batch)
      : limits_(limits), stopping_(std::move(stopping)), batch_(std::move(batch)) {}

  // `folder` is the request's working folder, already resolved and checked. What a program leaves running
  // when it ends, such as a server, stays until the program quits or the stop cuts the turn short; a
  // time-out ends all that the command started.
  Result<SandboxResult, SandboxError> run_process(const CommandRequest& request,
                                                  const std::filesystem::path& folder) const;
  // Once the stop has come, ends what the commands left, also those that left their groups and sessions.
  void end_if_cut_short() const;

 private:
  HostLimits limits_;
  std::stop_token stopping_;
  std::shared_ptr<os::CommandBatch> batch_;
};

}  // namespace tavix::core

#pragma once

#include <cstdint>
#include <filesystem>
#include <stop_token>

#include <tavix/base/time.h>
#include <tavix/core/sandbox.h>

namespace tavix::os {
class CommandLedger;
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
  // `stopping` ends the commands that are running; `ledger`, when there is one, records them all.
  HostRuntime(HostLimits limits, std::stop_token stopping, os::CommandLedger* ledger)
      : limits_(limits), stopping_(std::move(stopping)), ledger_(ledger) {}

  // `folder` is the request's working folder, already resolved and checked. What a program leaves running
  // when it ends, such as a server, stays until the program quits; a time-out or the stop ends all that
  // it started.
  Result<SandboxResult, SandboxError> run_process(const CommandRequest& request,
                                                  const std::filesystem::path& folder) const;

 private:
  HostLimits limits_;
  std::stop_token stopping_;
  os::CommandLedger* ledger_;
};

}  // namespace tavix::core

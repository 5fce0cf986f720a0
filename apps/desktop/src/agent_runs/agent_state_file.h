#pragma once

#include <filesystem>
#include <mutex>

#include <tavix/core/runtime_records.h>

namespace tavix::agent_runs {

// The record of the runs that have finished. The application owns one; it is safe on any thread.
class AgentStateFile {
 public:
  static constexpr std::size_t max_history = 100;

  explicit AgentStateFile(std::filesystem::path file) : file_(std::move(file)) {}

  // Empty until a run has been recorded.
  Result<core::PersistedAgentState> load() const;
  // A file that cannot be read is left as it is.
  Result<> record_agent_run(core::RuntimeSnapshot snapshot, core::ExecutionRecord run);

 private:
  const std::filesystem::path file_;
  // For writers only: the file is replaced in one step.
  std::mutex mutex_;
};

}  // namespace tavix::agent_runs

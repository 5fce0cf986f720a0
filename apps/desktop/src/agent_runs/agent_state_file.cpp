/*
 * Keeps the latest runtime snapshot and a bounded history of runs in one JSON file, which each
 * record reads, changes and replaces as a whole.
 */
#include "agent_runs/agent_state_file.h"

#include <tavix/os/files.h>

namespace tavix::agent_runs {
namespace {

constexpr std::size_t max_file_size = 1024 * 1024 * 1024;

}  // namespace

Result<core::PersistedAgentState> AgentStateFile::load() const {
  const auto text = os::read_file(file_, max_file_size);
  if (text) return json::read<core::PersistedAgentState>(*text).context("invalid agent state: ");
  if (text.error().kind() == std::errc::no_such_file_or_directory) return core::PersistedAgentState();
  return fail(text.error().prefixed("failed to read agent state: "));
}

Result<> AgentStateFile::record_agent_run(core::RuntimeSnapshot snapshot, core::ExecutionRecord run) {
  const std::scoped_lock lock(mutex_);
  // The lock spans reading and writing, or two runs ending together could lose one entry. load()
  // takes no lock itself, so calling it here cannot deadlock.
  auto state = TRY(load());
  state.snapshot = std::move(snapshot);
  auto& history = state.history;
  history.push_back(std::move(run));
  // Drops the oldest entries: with 100 stored, the new one makes 101 and the first is erased.
  if (history.size() > max_history) history.erase(history.begin(), history.end() - max_history);
  return os::replace_file(file_, json::write(state, json::Layout::Pretty))
      .context("failed to write agent state: ");
}

}  // namespace tavix::agent_runs

/*
 * Maps the commands of the user interface onto the runs, the state file and the approval broker.
 * The handlers capture by reference, so those objects must outlive the table.
 */
#include "agent_runs/agent_commands.h"

namespace tavix::agent_runs {

void add_agent_commands(ipc::CommandTable& table, AgentRuns& runs, const AgentStateFile& state_file,
                        approval::ApprovalBroker& approvals) {
  table.declare(runtime_event);
  table.add("agent_execute", {"request"},
            [&](core::AgentExecutionRequest request) { return runs.execute(std::move(request)); });
  table.add("agent_start", {"request"}, [&](core::AgentExecutionRequest request) {
    return runs.start_agent_with_events(std::move(request));
  });
  table.add("agent_state", {}, [&] { return state_file.load(); });

  table.add("agent_approve", {"taskId", "approved"},
            [&](const std::string& task_id, bool approved) -> Result<bool> {
              using enum core::ApprovalDecision;
              // A malformed id fails here, before the broker is asked, and the caller gets the
              // parser's error behind this prefix.
              const auto id = TRY(Uuid::parse(task_id).context("invalid task id: "));
              return approvals.resolve(id, approved ? Approve : Reject);
            });
  table.add("agent_pending_approvals", {}, [&] { return approvals.pending(); });
}

}  // namespace tavix::agent_runs

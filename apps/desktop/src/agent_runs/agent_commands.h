#pragma once

#include "agent_runs/agent_runs.h"
#include "ipc/command_table.h"

namespace tavix::agent_runs {

// agent_execute, agent_start, agent_state, agent_approve, agent_pending_approvals
void add_agent_commands(ipc::CommandTable& table, AgentRuns& runs, const AgentStateFile& state_file,
                        approval::ApprovalBroker& approvals);

}  // namespace tavix::agent_runs

#pragma once

namespace tavix {
class Assembly;
}

namespace tavix::agent_bridge {
class AgentTurnRunner;
}

namespace tavix::approval {
class ApprovalBroker;
}

namespace tavix::updates {
class UpdateGate;
}

namespace tavix::agent_runs {

// The runs outside any chat, their state file and their commands.
void add_agent_runs(Assembly& assembly, agent_bridge::AgentTurnRunner& runner,
                    approval::ApprovalBroker& approvals, const updates::UpdateGate& gate);

}  // namespace tavix::agent_runs

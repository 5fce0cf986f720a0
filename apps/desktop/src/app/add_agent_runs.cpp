#include "agent_runs/agent_commands.h"
#include "app/features.h"
#include "assembly/assembly.h"

namespace tavix::app {

void add_agent_runs(Assembly& assembly, const BridgeParts& bridge, const updates::UpdateGate& gate) {
  auto& approvals = bridge.approvals;
  auto& state_file = assembly.make<agent_runs::AgentStateFile>(assembly.data_folder / "agent-state.json");
  auto& runs = assembly.make<agent_runs::AgentRuns>(agent_runs::AgentRuns::Services{
      .runner = bridge.runner,
      .approvals = approvals,
      .state_file = state_file,
      .update_gate = gate,
      .events = assembly.events,
      .clock = assembly.clock,
      .workers = assembly.workers,
      .transport = {assembly.http, assembly.clock, assembly.workers.stopping()},
      .default_model_base_url = assembly.deployment.openai_api_base,
      .data_folder = assembly.data_folder});
  agent_runs::add_agent_commands(assembly.commands, runs, state_file, approvals);
}

}  // namespace tavix::app

/*
 * Builds the agent runs with their state file and registers the commands that work on them. The
 * turn runner, the approval broker and the update gate are looked up in the assembly, not made
 * here.
 */
#include "agent_runs/agent_commands.h"
#include "app/assembly.h"
#include "app/features.h"

namespace tavix::app {

void add_agent_runs(Assembly& assembly) {
  // The runs and the commands get this same broker, so that both deal with one set of approvals.
  auto& approvals = assembly.get<approval::ApprovalBroker>();
  auto& state_file = assembly.make<agent_runs::AgentStateFile>(assembly.data_folder / "agent-state.json");
  auto& runs = assembly.make<agent_runs::AgentRuns>(agent_runs::AgentRuns::Services{
      .runner = assembly.get<agent_bridge::AgentTurnRunner>(),
      .approvals = approvals,
      .state_file = state_file,
      .update_gate = assembly.get<updates::UpdateGate>(),
      .events = assembly.events,
      .clock = assembly.clock,
      .workers = assembly.workers,
      .transport = {assembly.http, assembly.clock, assembly.workers.stopping()},
      .default_model_base_url = assembly.deployment.openai_api_base,
      .data_folder = assembly.data_folder,
      .secrets = *assembly.secrets});
  agent_runs::add_agent_commands(assembly.commands, runs, state_file, approvals);
}

}  // namespace tavix::app

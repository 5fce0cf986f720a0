/*
 * Creates the state file and the runs within the assembly and hands both to the commands that
 * expose them.
 */
#include "agent_runs/add_agent_runs.h"

#include "agent_runs/agent_commands.h"
#include "assembly/assembly.h"

namespace tavix::agent_runs {

void add_agent_runs(Assembly& assembly, agent_bridge::AgentTurnRunner& runner,
                    approval::ApprovalBroker& approvals, const updates::UpdateGate& gate) {
  // Made before the runs, which keep a reference to it. The commands read the same object, so they
  // see what the runs record.
  auto& state_file = assembly.make<AgentStateFile>(assembly.data_folder / "agent-state.json");
  auto& runs = assembly.make<AgentRuns>(
      AgentRuns::Services{.runner = runner,
                          .approvals = approvals,
                          .state_file = state_file,
                          .update_gate = gate,
                          .events = assembly.events,
                          .clock = assembly.clock,
                          .workers = assembly.workers,
                          .transport = {assembly.http, assembly.clock, assembly.workers.stopping()},
                          .default_model_base_url = assembly.deployment.openai_api_base,
                          .data_folder = assembly.data_folder,
                          .secrets = *assembly.secrets});
  // The command handlers hold references to these three objects, which must therefore live as long
  // as the table can still call them.
  add_agent_commands(assembly.commands, runs, state_file, approvals);
}

}  // namespace tavix::agent_runs

/*
 * Wires the agents into the assembly: one object finds or downloads their programs, another holds
 * their sessions, and the commands drive both. The assembly makes the two objects and the commands
 * receive them by reference, so they must live as long as the commands can run.
 */
#include "official_agents/add_official_agents.h"

#include "assembly/assembly.h"
#include "official_agents/commands.h"

namespace tavix::official_agents {

void add_official_agents(Assembly& assembly, const updates::UpdateGate& gate) {
  const auto folder = assembly.data_folder / "official-agents";
  const auto& deployment = assembly.deployment;
  auto& programs = assembly.make<AgentPrograms>(
      folder,
      DownloadOptions{.claude_release_base = deployment.claude_release_base,
                      .antigravity_updater_origin = deployment.antigravity_updater_origin,
                      .antigravity_archive_host = deployment.antigravity_archive_host},
      assembly.http);
  auto& sessions =
      assembly.make<Sessions>(folder / "sign-in", assembly.desktop.folder_picker, assembly.workers);
  add_official_agent_commands(assembly.commands, programs, sessions, gate);
}

}  // namespace tavix::official_agents

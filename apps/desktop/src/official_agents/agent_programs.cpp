/*
 * Searches the known folders for an agent's program and installs it only when that search finds
 * nothing.
 */
#include "official_agents/agent_programs.h"

#include <tavix/base/text.h>
#include <tavix/os/process.h>

namespace tavix::official_agents {

std::optional<os::Path> AgentPrograms::locate_agent_executable(Agent agent) const {
  // The publishers' installers use the first three, which a desktop session's PATH often lacks.
  std::vector<std::string> folders;
  if (const auto home = os::home_folder())
    folders = {*home / ".local/bin", *home / ".antigravity/antigravity/bin"};
  if (const auto data = os::data_home()) folders.push_back(*data / "agy/bin");
  folders.push_back(os::environment_variable("PATH").value_or(""));
  // This is the folder that install_agent fills; without it here, a finished download would never
  // be found.
  folders.push_back(folder_);
  return os::find_program(program_name(agent), text::join(folders, ":"));
}

Result<> AgentPrograms::prepare_agent(Agent agent) {
  const std::scoped_lock lock(agent == Agent::Claude ? preparing_claude_ : preparing_antigravity_);
  // Checked under the agent's own lock, so a second caller waits for the first download and then
  // finds its result, without holding up the other agent.
  if (locate_agent_executable(agent)) return {};
  return install_agent(agent, folder_, options_, http_);
}

}  // namespace tavix::official_agents

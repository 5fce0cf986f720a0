// How an agent's program is started: its arguments, its streams and the little it may see of our environment.
#pragma once

#include <tavix/os/process.h>

#include "official_agents/records.h"

namespace tavix::official_agents {

struct Launch {
  Agent agent = Agent::Claude;
  Purpose purpose = Purpose::Work;
  os::Path program;
  os::Path working_folder;

  // Claude Code signs in through a command of its own, which tells only its exit code.
  bool is_claude_sign_in() const { return agent == Agent::Claude && purpose == Purpose::SignIn; }
};

Result<os::Child> spawn_agent_process(const Launch& launch);

}  // namespace tavix::official_agents

#pragma once

namespace tavix {
class Assembly;
}

namespace tavix::updates {
class UpdateGate;
}

namespace tavix::official_agents {

// The agents' programs, their sessions and their commands.
void add_official_agents(Assembly& assembly, const updates::UpdateGate& gate);

}  // namespace tavix::official_agents

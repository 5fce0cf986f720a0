/*
 * Declares the one function that registers the agents' commands; the handlers keep references to
 * its arguments, which must therefore outlive the table.
 */
#pragma once

#include "ipc/command_table.h"
#include "official_agents/agent_programs.h"
#include "official_agents/sessions.h"
#include "updates/update_gate.h"

namespace tavix::official_agents {

void add_official_agent_commands(ipc::CommandTable& table, AgentPrograms& programs, Sessions& sessions,
                                 const updates::UpdateGate& update_gate);

}  // namespace tavix::official_agents

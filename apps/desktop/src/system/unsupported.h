// What the interface can ask about but this platform does not offer: system permissions, the browser
// extension, the Skerv application, and control of the user's own screen.
#pragma once

#include "ipc/command_table.h"
#include "updates/update_gate.h"

namespace tavix::system {

// system_permission*, browser_*, skerv_*, computer_execute
void add_unsupported_commands(ipc::CommandTable& table, const updates::UpdateGate& gate);

}  // namespace tavix::system

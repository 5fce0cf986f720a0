#pragma once

#include "desktop/desktop.h"
#include "ipc/command_table.h"

namespace tavix::system {

// open_external, badge_set
void add_desktop_commands(ipc::CommandTable& table, desktop::Opener& opener, desktop::Badge& badge);

}  // namespace tavix::system

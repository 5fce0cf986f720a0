// Start at login. Its only record is the entry in the user's autostart folder.
#pragma once

#include <tavix/os/files.h>

#include "ipc/command_table.h"

namespace tavix::system {

// autostart_get, autostart_set
void add_autostart_commands(ipc::CommandTable& table, const os::Path& program);

}  // namespace tavix::system

// The window normally shows the embedded interface; server.txt can point it at a remote one.
#pragma once

#include <optional>
#include <string>

#include <tavix/os/files.h>

#include "ipc/command_table.h"

namespace tavix::system {

// The http or https origin that server.txt names. Nothing when the file is missing or holds anything else.
std::optional<std::string> read_server_origin(const os::Path& data_folder);

// runtime_health, and server_set, which takes effect at the next start.
void add_server_commands(ipc::CommandTable& table, const os::Path& data_folder);

}  // namespace tavix::system

#pragma once

#include <string>

#include "ipc/command_table.h"

namespace tavix::ipc {

// The interface's `bindings` module: a TypeScript type for each record and a typed function for each command.
Result<std::string> typescript_bindings(const CommandTable& table);

}  // namespace tavix::ipc

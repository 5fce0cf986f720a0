#pragma once

#include <string>

#include "ipc/command_table.h"

namespace tavix::ipc {

// The interface's `bindings` module: a TypeScript type for each record, a typed function for each command and
// a typed listener for each declared event.
Result<std::string> typescript_bindings(const CommandTable& table);

}  // namespace tavix::ipc

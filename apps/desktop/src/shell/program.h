#pragma once

#include <span>

#include "context/deployment.h"

namespace tavix::shell {

// Runs the window application to its end and gives the exit code. When the program is already running, the
// command line goes to that instance instead. After an update the new program takes this process over.
int run_program(std::span<char*> command_line, const context::Deployment& deployment);

}  // namespace tavix::shell

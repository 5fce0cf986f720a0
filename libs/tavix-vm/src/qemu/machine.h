#pragma once

#include <stop_token>

#include "command_line.h"

namespace tavix::vm {

// Returns once the guest's agent answers. A failure quotes the end of what QEMU and the console said.
Result<std::shared_ptr<Machine>> boot_machine(const BootPlan& plan, const std::stop_token& stop);

}  // namespace tavix::vm

// How much of the processor the calling thread asks for.
#pragma once

#include <tavix/os/error.h>

namespace tavix::os {

// For a thread of background upkeep: from now on it runs when threads of normal priority leave it room,
// with a small share of the processor when none do. It cannot be undone.
SystemResult<> lower_this_thread_priority();

}  // namespace tavix::os

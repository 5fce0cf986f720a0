#pragma once

#include <stop_token>

#include <tavix/base/clock.h>

#include "updates/update_gate.h"

namespace tavix::updates {

// For work that is put off by a refusal and not given up. False when `stop` came first.
[[nodiscard]] bool wait_until_up_to_date(const UpdateGate& gate, Clock& clock, std::stop_token stop);

}  // namespace tavix::updates

/*
 * Blocks until the gate lets work through, asking again each second; a stop request ends the wait.
 */
#include "updates/gate_wait.h"

namespace tavix::updates {

bool wait_until_up_to_date(const UpdateGate& gate, Clock& clock, std::stop_token stop) {
  constexpr auto retry_period = 1s;
  while (!gate.require_up_to_date()) {
    if (!clock.sleep_for(retry_period, stop)) return false;
  }
  // A stop that arrives just as the gate opens still counts as a stop.
  return !stop.stop_requested();
}

}  // namespace tavix::updates

#pragma once

#include "chat/prepared_turn.h"

namespace tavix::chat {

// The computer of one turn. When this ends, a cloud sandbox is paused and a VM goes back to its pool.
struct TurnComputer {
  // Absent for the host.
  std::optional<agent_bridge::IsolatedComputer> isolated;
  std::shared_ptr<void> lease;
};

// Starts or wakes it, and stores its reference for the turns to come. Cancelling does not interrupt this.
Result<TurnComputer> start_computer(const TurnServices& services, const PreparedTurn& turn);

}  // namespace tavix::chat

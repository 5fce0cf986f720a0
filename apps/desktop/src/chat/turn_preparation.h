#pragma once

#include "chat/prepared_turn.h"

namespace tavix::chat {

// Checks the request, registers its thread as running and, as the last step, stores the message.
Result<PreparedTurn> prepare_turn(const TurnServices& services, TurnRequest request);

}  // namespace tavix::chat

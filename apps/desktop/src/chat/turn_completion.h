#pragma once

#include "chat/prepared_turn.h"

namespace tavix::chat {

// Closes a turn, always in this order: the outcome and the reply are stored, the thread is freed, one final
// event goes out, and the notifier is told. So whoever hears the event finds all of it and may send again.
TurnEnd finish_turn(const TurnServices& services, PreparedTurn turn, Result<core::ExecutionResult> result);

}  // namespace tavix::chat

#pragma once

#include "chat/prepared_turn.h"

namespace tavix::chat {

// Opens the model client, starts the bot's computer and runs the agent. When it returns, however the run
// ended, the computer is released and every activity line is stored and announced.
Result<core::ExecutionResult> run_turn(const TurnServices& services, const PreparedTurn& turn);

}  // namespace tavix::chat

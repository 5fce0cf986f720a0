#pragma once

#include <string>

#include <tavix/core/conversation.h>

namespace tavix {
class ChatStore;
}

namespace tavix::agent_bridge {

// routine.create and routine.list, for the bot's own routines.
Result<json::Value> run_routine_tool(ChatStore& store, const std::string& bot_id, const core::ToolCall& call);

}  // namespace tavix::agent_bridge

// What a model is offered and told in one turn, which depends on where and for whom the turn runs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "agent_bridge/agent_turn.h"
#include "agent_bridge/tool_services.h"

namespace tavix::agent_bridge {

struct TurnSetup {
  core::ToolRegistry tools;
  // The caller's prompt, followed by notes on the tools.
  std::optional<std::string> system_prompt;
};

// Null unless the turn has a context of that kind.
template <typename Context>
const Context* context_as(const AgentTurnInput& input) {
  return input.context ? std::get_if<Context>(&*input.context) : nullptr;
}

// `mail_domain` may be empty.
Result<TurnSetup> set_up_turn(const ToolServices& services, const AgentTurnInput& input,
                              std::string_view mail_domain);

}  // namespace tavix::agent_bridge

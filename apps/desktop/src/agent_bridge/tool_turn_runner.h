#pragma once

#include <string>

#include "agent_bridge/agent_turn.h"
#include "agent_bridge/tool_services.h"

namespace tavix::agent_bridge {

// Builds the tools, the system prompt and the executor for one turn, and runs it. Nothing of that outlives
// the turn.
class ToolTurnRunner final : public AgentTurnRunner {
 public:
  // `mail_domain` is that of the bots' mailboxes, and may be empty.
  ToolTurnRunner(ToolServices services, std::string mail_domain)
      : services_(services), mail_domain_(std::move(mail_domain)) {}

  Result<core::ExecutionResult> run_agent_turn(AgentTurnInput input) override;

 private:
  Result<std::shared_ptr<core::SandboxBackend>> sandbox_of(const AgentTurnInput& input,
                                                           std::stop_token stop) const;

  const ToolServices services_;
  const std::string mail_domain_;
};

}  // namespace tavix::agent_bridge

/*
 * Fits the dispatcher's calls to the team tools and the delegation, taking apart the tool call or
 * the lead's context and returning their results unchanged.
 */
#pragma once

#include "agent_bridge/agent_turn.h"
#include "agent_bridge/tool_plugs.h"
#include "announcements/agents/delegation.h"
#include "announcements/coordination/team_tools.h"

namespace tavix::announcements {

// The team tools and a lead's delegation, as the tool dispatcher calls them.
class TurnTools final : public agent_bridge::TeamTools, public agent_bridge::TeamPlanning {
 public:
  // TeamTools is qualified because the plain name means the base class agent_bridge::TeamTools
  // inside this class.
  TurnTools(announcements::TeamTools team_tools, Delegation delegation)
      : team_tools_(team_tools), delegation_(delegation) {}

  Result<json::Value> team_tools_job(const std::string& bot_id, const core::ToolCall& call) override {
    return team_tools_.team_tools_job(bot_id, call.name, call.arguments);
  }

  Result<json::Value> delegate_to_team(const agent_bridge::LeadContext& source,
                                       const std::string& brief) override {
    // The source is filled by position, so bot, message id and message must stay in the order that
    // the delegation expects.
    return delegation_.delegate_to_team({source.bot_id, source.message_id, source.message}, brief);
  }

 private:
  announcements::TeamTools team_tools_;
  Delegation delegation_;
};

}  // namespace tavix::announcements

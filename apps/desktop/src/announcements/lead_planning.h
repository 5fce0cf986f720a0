/*
 * Adapts Delegation to the TeamPlanning interface: the override passes on the lead's bot ID,
 * message ID and message together with the brief, and returns Delegation's result unchanged. One
 * Delegation, built with the adapter, serves all its calls.
 */
#pragma once

#include "agent_bridge/agent_turn.h"
#include "agent_bridge/tool_plugs.h"
#include "announcements/agents/delegation.h"

namespace tavix::announcements {

// Delegation, as the tool dispatcher calls it.
class LeadPlanning final : public agent_bridge::TeamPlanning {
 public:
  LeadPlanning(ChatStore& chat, Deliveries& deliveries, const updates::UpdateGate& update_gate)
      : delegation_(chat, deliveries, update_gate) {}

  Result<json::Value> delegate_to_team(const agent_bridge::LeadContext& source,
                                       const std::string& brief) override {
    return delegation_.delegate_to_team({source.bot_id, source.message_id, source.message}, brief);
  }

 private:
  Delegation delegation_;
};

}  // namespace tavix::announcements

#pragma once

#include <string_view>

#include "announcements/agents/delivery.h"
#include "updates/update_gate.h"

namespace tavix::announcements {

// The tool team.plan: a team's lead hands an objective from the user's message to a meeting of the team.
class Delegation {
 public:
  // The turn that the lead is answering.
  struct Source {
    std::string_view bot_id;
    std::string_view message_id;
    std::string_view message;
  };

  Delegation(ChatStore& chat, Deliveries& deliveries, const updates::UpdateGate& update_gate)
      : chat_(chat), deliveries_(deliveries), update_gate_(update_gate) {}

  // The announcement takes the message's id, so one message yields at most one meeting.
  Result<json::Value> delegate_to_team(const Source& source, std::string_view brief);

 private:
  ChatStore& chat_;
  Deliveries& deliveries_;
  const updates::UpdateGate& update_gate_;
};

}  // namespace tavix::announcements

#pragma once

#include <functional>
#include <vector>

#include "official_agents/records.h"

namespace tavix::official_agents {

using Events = std::vector<AgentEvent>;
// Sends one message to the agent; false when it no longer reads.
using WriteMessage = std::function<bool(const json::Value&)>;

// Our side of the conversation with one agent process. Its session makes one call at a time.
class AgentProtocol {
 public:
  virtual ~AgentProtocol() = default;

  virtual Result<> initialize() = 0;

  // What the user does. A failure leaves the session open.
  virtual Result<> prompt(std::string_view text) = 0;
  virtual Result<> cancel() = 0;
  virtual Result<> answer_permission(const std::string& id, std::string_view option) = 0;

  // What the agent says. A failure ends the session.
  virtual Result<Events> handle_message(const json::Value& message) = 0;
};

}  // namespace tavix::official_agents

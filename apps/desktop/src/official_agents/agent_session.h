#pragma once

#include <memory>

#include <tavix/base/mutex.h>

#include "official_agents/launch.h"
#include "official_agents/protocol.h"

namespace tavix::official_agents {

// Delivers an event to the page; false once the page is gone.
using SendEvent = std::function<bool(const AgentEvent&)>;

// One agent process and the conversation with it. One worker calls run(); any thread may call the rest.
class AgentSession {
 public:
  // Starts the process and says the first word. Either token closes the session.
  static Result<std::shared_ptr<AgentSession>> start(const Launch& launch, std::stop_token quitting,
                                                     std::stop_token page_gone);
  AgentSession(const Launch& launch, os::Child child, std::stop_token quitting, std::stop_token page_gone);

  // Passes the agent's events on until the session is over, ends the process and gives the final event.
  AgentEvent run(const SendEvent& send);

  Result<> send_input(const Input& input);

  // Wakes run() and a write that the agent does not take. Never waits.
  void close() { closed_.request_stop(); }
  bool is_closed() const { return closed_.token().stop_requested(); }

  Agent agent() const { return agent_; }

 private:
  Result<AgentEvent> check_claude_sign_in();
  Result<AgentEvent> pump_agent_output(const SendEvent& send);
  os::SystemResult<std::optional<std::string>> next_line(os::LineReader& lines);
  Result<Events> handle_message(const json::Value& message);

  const Agent agent_;
  LinkedStop closed_;
  // Also when the session is over by itself.
  LinkedStop ended_{closed_.token()};
  const os::Descriptor input_;
  // Belongs to run().
  std::optional<os::Child> child_;

  Mutex protocol_mutex_;
  // None for Claude Code's sign-in.
  std::unique_ptr<AgentProtocol> protocol_ PT_GUARDED_BY(protocol_mutex_);
};

}  // namespace tavix::official_agents

#pragma once

#include <map>

#include "official_agents/protocol.h"

namespace tavix::official_agents {

// Claude Code's stream-JSON mode, with its permission prompts routed over the standard streams.
class ClaudeClient final : public AgentProtocol {
 public:
  explicit ClaudeClient(WriteMessage writer) : writer_(std::move(writer)) {}

  Result<> initialize() override;
  Result<> prompt(std::string_view text) override;
  Result<> cancel() override;
  Result<> answer_permission(const std::string& id, std::string_view option) override;
  Result<Events> handle_message(const json::Value& message) override;

 private:
  Events handle_result(const json::Value& message);
  Events handle_assistant(const json::Value& message);
  Result<Events> handle_control_request(const json::Value& message);
  Result<Events> handle_control_response(const json::Value& response);

  void end_turn();
  Result<> send_request(std::string_view id, std::string_view subtype);
  Result<> send_response(json::Object response);
  Result<> write(json::Object message);

  WriteMessage writer_;
  bool initialized_ = false;
  bool busy_ = false;
  // The tool's input, by the request's id: a grant has to repeat it.
  std::map<std::string, json::Value> pending_permissions_;
};

}  // namespace tavix::official_agents

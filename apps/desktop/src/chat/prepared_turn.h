#pragma once

#include "chat/model_connector.h"
#include "chat/turns.h"
#include "chat_store/threads.h"

namespace tavix::chat {

// All that was settled before the user's message was stored. The turn's worker owns it.
struct PreparedTurn {
  // Without its attachments.
  TurnRequest request;
  bool had_attachments = false;
  std::string message_id;

  Thread thread;
  Bot bot;
  Uuid agent_id;

  ComputerKind environment = ComputerKind::Host;
  std::string cloud_api_key;
  std::filesystem::path workspace;
  std::vector<core::SandboxGrant> grants;

  // As the person chose it and as usage is recorded.
  std::string model;
  AuthorizedConnection connection;

  std::optional<std::string> instructions;
  std::vector<core::ModelMessage> history;
  core::ModelMessage user_message;
  bool text_only = false;
  bool leads_team = false;
  bool auto_remember = false;

  // Present from the moment the thread is registered.
  std::optional<RunningTurn> running;

  template <typename Kind>
  bool is() const {
    return std::holds_alternative<Kind>(request.kind);
  }
};

}  // namespace tavix::chat

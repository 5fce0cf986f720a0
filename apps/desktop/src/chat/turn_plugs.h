// What a turn needs from other features. Each is called from many turns at once.
#pragma once

#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <tavix/core/executor_hooks.h>

#include "agent_bridge/agent_turn.h"
#include "chat_store/bots.h"
#include "chat_store/model_connection.h"

namespace tavix::chat {

// What a model client is opened for.
struct ModelUse {
  // No person started the work.
  bool scheduled = false;
  // Once requested, a ChatGPT client refuses further calls. Its account requests it too, as on signing out.
  std::stop_source cancel = std::stop_source();
  // Ends the calls in progress. It must be requested when the program quits; a turn's is also requested
  // by its cancel.
  std::stop_token abort;
};

// The account of one ChatGPT connection, as it was when it was read.
class ChatGptAuthorization {
 public:
  virtual ~ChatGptAuthorization() = default;

  // Fails when the connection has changed since.
  virtual Result<std::unique_ptr<core::ModelClient>> open_client(const ModelUse& use) = 0;
};

class ChatGptSignIn {
 public:
  virtual ~ChatGptSignIn() = default;

  virtual Result<std::shared_ptr<ChatGptAuthorization>> authorize(const ChatGptConnection& connection) = 0;
};

// The incoming mail that opened a mission.
struct TriggeringMail {
  std::uint32_t uid_validity = 0;
  std::uint32_t uid = 0;
};

// All that such a mission may do: reply to that one mail.
struct EmailMissionTools {
  core::ToolRegistry registry;
  std::unique_ptr<core::ToolExecutor> executor;
};

class TurnMail {
 public:
  virtual ~TurnMail() = default;

  // `cancel` ends the reply's wait on the mail host.
  virtual Result<EmailMissionTools> email_mission_tools(const std::string& bot_id, TriggeringMail mail,
                                                        agent_bridge::ActivitySink activity,
                                                        std::stop_token cancel) = 0;
  // The addresses that the bot's scheduled turns may write to without asking.
  virtual Result<std::vector<std::string>> mail_recipients(const std::string& bot_id) = 0;
};

class MissionCheckpoints {
 public:
  virtual ~MissionCheckpoints() = default;

  // For the plan task that runs in this thread. `stop` is the turn's cancel or the program's quit.
  virtual std::shared_ptr<core::CheckpointStore> checkpoint_store(const std::string& thread_id,
                                                                  bool scheduled, std::stop_token stop) = 0;
};

class TeamMemory {
 public:
  virtual ~TeamMemory() = default;

  // The team's shared notes; empty when there are none.
  virtual std::string read_team_memory(std::string_view team_id) = 0;
};

class MissionNotifier {
 public:
  virtual ~MissionNotifier() = default;

  virtual void mission_completed() = 0;
  virtual void mission_failed() = 0;
};

// Bound when the turns are made; each lasts as long as the program.
struct TurnPlugs {
  ChatGptSignIn& chatgpt;
  TurnMail& mail;
  MissionCheckpoints& missions;
  TeamMemory& team_memory;
  MissionNotifier& notifier;
};

inline constexpr std::string_view sign_in_unavailable = "ChatGPT sign-in is unavailable";

// Stands in for whatever feature is absent: no sign-in, no mail, no checkpoints, no team notes, and no
// notices.
class AbsentTurnPlugs final : public ChatGptSignIn,
                              public TurnMail,
                              public MissionCheckpoints,
                              public TeamMemory,
                              public MissionNotifier {
 public:
  TurnPlugs plugs() { return {*this, *this, *this, *this, *this}; }

  Result<std::shared_ptr<ChatGptAuthorization>> authorize(const ChatGptConnection&) override {
    return fail(sign_in_unavailable);
  }
  Result<EmailMissionTools> email_mission_tools(const std::string&, TriggeringMail,
                                                agent_bridge::ActivitySink, std::stop_token) override {
    return fail("Mail is unavailable.");
  }
  Result<std::vector<std::string>> mail_recipients(const std::string&) override {
    return std::vector<std::string>();
  }
  std::shared_ptr<core::CheckpointStore> checkpoint_store(const std::string&, bool,
                                                          std::stop_token) override {
    return nullptr;
  }
  std::string read_team_memory(std::string_view) override { return {}; }
  void mission_completed() override {}
  void mission_failed() override {}
};

}  // namespace tavix::chat

#pragma once

#include "announcements/agents/ports.h"

namespace tavix::chat {
class ModelConnector;
class RunningThreads;
class Turns;
}  // namespace tavix::chat

namespace tavix::announcements {

// What announcements use of the chat: its model connections, its turns and its record of what bots do.
class ChatAccess final : public ModelAccess, public MissionTurns, public Engagements {
 public:
  ChatAccess(chat::ModelConnector& models, chat::Turns& turns, chat::RunningThreads& running)
      : models_(models), turns_(turns), running_(running) {}

  Result<std::unique_ptr<core::ModelClient>, ErrorOf<Failure>> open_model_client(
      const ModelConnection& connection, bool scheduled, std::stop_token stop) override;

  Result<End> run_mission_turn(const std::string& thread_id, const std::string& brief,
                               bool scheduled) override;
  std::vector<std::string> running_bot_ids() override;

  Result<Engagement> engage(std::vector<std::string> bot_ids) override;

 private:
  chat::ModelConnector& models_;
  chat::Turns& turns_;
  chat::RunningThreads& running_;
};

}  // namespace tavix::announcements

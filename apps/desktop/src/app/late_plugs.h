// Plugs whose user must be made before the part that serves them: missions are turns, so the turns exist
// before the announcements that keep the missions' checkpoints, and the team tools start missions, so the
// turn runner exists before them. Each is bound once while the application is made, before any turn runs;
// until then it acts as an absent part.
#pragma once

#include "agent_bridge/tool_plugs.h"
#include "chat/turn_plugs.h"

namespace tavix::app {

class LateMissionPlugs final : public chat::MissionCheckpoints,
                               public chat::TeamMemory,
                               public chat::MissionNotifier {
 public:
  template <typename Part>
  void bind(Part& part) {
    checkpoints_ = &part;
    team_memory_ = &part;
    notifier_ = &part;
  }

  std::shared_ptr<core::CheckpointStore> checkpoint_store(const std::string& thread_id, bool scheduled,
                                                          std::stop_token stop) override {
    return checkpoints_->checkpoint_store(thread_id, scheduled, std::move(stop));
  }
  std::string read_team_memory(std::string_view team_id) override {
    return team_memory_->read_team_memory(team_id);
  }
  void mission_completed() override { notifier_->mission_completed(); }
  void mission_failed() override { notifier_->mission_failed(); }

 private:
  chat::AbsentTurnPlugs absent_;
  chat::MissionCheckpoints* checkpoints_ = &absent_;
  chat::TeamMemory* team_memory_ = &absent_;
  chat::MissionNotifier* notifier_ = &absent_;
};

class LateTeamTools final : public agent_bridge::TeamTools, public agent_bridge::TeamPlanning {
 public:
  template <typename Part>
  void bind(Part& part) {
    teams_ = &part;
    planning_ = &part;
  }

  Result<json::Value> team_tools_job(const std::string& bot_id, const core::ToolCall& call) override {
    return teams_->team_tools_job(bot_id, call);
  }
  Result<json::Value> delegate_to_team(const agent_bridge::LeadContext& source,
                                       const std::string& brief) override {
    return planning_->delegate_to_team(source, brief);
  }

 private:
  agent_bridge::AbsentTeamTools absent_;
  agent_bridge::TeamTools* teams_ = &absent_;
  agent_bridge::TeamPlanning* planning_ = &absent_;
};

}  // namespace tavix::app

#pragma once

#include <string>
#include <string_view>

#include "announcements/agents/ports.h"
#include "announcements/store/announcements.h"
#include "mission_notifications/mission_notifications.h"
#include "updates/update_gate.h"

namespace tavix::announcements {

// The tools with which a bot looks at its team and hands out work. Safe on any thread.
class TeamTools {
 public:
  TeamTools(Announcements& announcements, ChatStore& chat, MissionTurns& turns,
            MissionNotifications& notifications, const updates::UpdateGate& update_gate)
      : announcements_(announcements),
        chat_(chat),
        turns_(turns),
        notifications_(notifications),
        update_gate_(update_gate) {}

  // team.status, team.board and team.create_task.
  Result<json::Value> team_tools_job(const std::string& bot_id, std::string_view tool,
                                     const json::Value& arguments);

 private:
  Result<json::Value> team_tool_view(const std::string& bot_id, bool board);
  // The task becomes a draft plan for the user to approve. Its request id makes the call safe to repeat.
  Result<json::Value> create_task(const std::string& bot_id, const json::Value& arguments);

  Announcements& announcements_;
  ChatStore& chat_;
  MissionTurns& turns_;
  MissionNotifications& notifications_;
  const updates::UpdateGate& update_gate_;
};

}  // namespace tavix::announcements

/*
 * Registers the announcement commands in an IPC table and maps each one to a call on the store,
 * the deliveries or the plan runs. The handlers capture their services by reference, so these must
 * outlive the table's use of them. Commands that start work first pass the update gate, whose
 * error is returned before anything is submitted, resumed or approved. Reading commands and the
 * user's part in a plan under way do not consult it.
 */
#include "announcements/commands.h"

#include "announcements/coordination/workspace.h"
#include "announcements/mission/channel.h"
#include "announcements/mission/decisions.h"
#include "announcements/store/announcement_view.h"
#include "announcements/store/backlog.h"
#include "announcements/store/measurements.h"

namespace tavix::announcements {

void add_announcement_commands(ipc::CommandTable& table, Announcements& announcements, ChatStore& chat) {
  table.add("announcement_roster", {}, [&] { return announcement_roster_view(chat); });
  table.add("announcement_history", {}, [&] { return list_announcement_history(announcements); });
  table.add("announcement_get", {"id"},
            [&](const std::string& id) { return show_announcement(announcements, chat, id); });

  table.add("announcement_channel_list", {"id"},
            [&](const std::string& id) { return mission::list_user_messages(announcements, id); });
  table.add("announcement_channel_send", {"id", "requestId", "post"},
            [&](const std::string& id, const std::string& request_id, mission::Post post) {
              return mission::send_user_message(announcements, id, request_id, std::move(post));
            });
  table.answer_as_stored({"announcement_history", "announcement_get", "announcement_channel_list"});
  table.add("announcement_decide", {"id", "approved"}, [&](const std::string& id, bool approved) {
    return mission::decide(announcements, id, approved);
  });
  table.add("announcement_measure", {"id", "goal", "value", "evidence"},
            [&](const std::string& id, const std::string& goal, const std::string& value,
                const std::string& evidence) {
              return record_manual_measurement(announcements, id, goal, value, evidence);
            });
}

void add_planning_commands(ipc::CommandTable& table, Announcements& announcements, Deliveries& deliveries,
                           PlanRuns& plan_runs, const updates::UpdateGate& update_gate) {
  table.add("announcement_submit", {"id", "prompt", "reviewed"},
            [&](std::string id, std::string prompt, std::vector<Recipient> reviewed) -> Result<> {
              TRY(update_gate.require_up_to_date());
              return deliveries.submit({std::move(id), std::move(prompt), std::move(reviewed)});
            });
  table.add("announcement_coordinate", {"id"}, [&](const std::string& id) -> Result<> {
    TRY(update_gate.require_up_to_date());
    return deliveries.coordinate_announcement(id);
  });
  table.add("announcement_approve", {"id"}, [&](const std::string& id) -> Result<> {
    TRY(update_gate.require_up_to_date());
    // The parsed ID, not the raw argument, is used for both the approval and the run.
    const auto plan_id = TRY(parse_announcement_id(id));
    // Approval is dated with the local day of the announcements' clock. Only a true result starts
    // the run; false still answers the command with success, so nothing is spawned and the caller
    // sees no error.
    if (TRY(approve_plan_on(announcements, plan_id, local_date(announcements.clock().now())))) {
      plan_runs.spawn_plan_execution(plan_id, /*scheduled=*/false);
    }
    return {};
  });
}

void add_workspace_command(ipc::CommandTable& table, Announcements& announcements, ChatStore& chat,
                           MissionTurns& turns) {
  table.add("announcement_workspace", {"view", "team"}, [&](View view, std::optional<std::string> team) {
    // The running bots are read anew at each call, so the view is built from the turns in progress
    // at that moment.
    return load_workspace(announcements, chat, {view, std::move(team), turns.running_bot_ids()});
  });
}

}  // namespace tavix::announcements

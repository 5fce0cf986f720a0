// The overview of all announcements as the teams see it. It is computed on demand and never stored.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "announcements/store/announcement_view.h"
#include "announcements/store/measurements.h"
#include "announcements/store/team_rows.h"

namespace tavix::announcements {

enum class View { Roundtables, Kanban, Metrics };

constexpr auto enum_names(View) {
  return names<View>(
      {{View::Roundtables, "roundtables"}, {View::Kanban, "kanban"}, {View::Metrics, "metrics"}});
}

// A meeting's state: its coordination's, or Discovery before it has one.
enum class MeetingState { Discovery, Coordinating, Draft, Running, Finished, Failed, Interrupted };

constexpr auto enum_names(MeetingState) {
  using enum MeetingState;
  return names<MeetingState>({{Discovery, "discovery"},
                              {Coordinating, "coordinating"},
                              {Draft, "draft"},
                              {Running, "running"},
                              {Finished, "finished"},
                              {Failed, "failed"},
                              {Interrupted, "interrupted"}});
}

struct WorkspaceMeeting : AnnouncementSummary {
  std::vector<RosterMember> members;
  MeetingState state = MeetingState::Discovery;
  std::optional<Phase> phase;
  std::int64_t pending = 0;  // business decisions that wait for the user
  // Of an approved plan, in the kanban and metrics views.
  std::optional<CoordinationView> coordination;
  // In the metrics view.
  std::vector<MeasurementView> measurements;
  std::vector<GoalMonitor> monitors;

  static constexpr auto fields = json::fields("id", &AnnouncementSummary::id,                   //
                                              "excerpt", &AnnouncementSummary::excerpt,         //
                                              "plan", &AnnouncementSummary::plan,               //
                                              "active", &AnnouncementSummary::active,           //
                                              "createdAt", &AnnouncementSummary::created_at,    //
                                              "members", &WorkspaceMeeting::members,            //
                                              "state", &WorkspaceMeeting::state,                //
                                              "phase", &WorkspaceMeeting::phase,                //
                                              "pending", &WorkspaceMeeting::pending,            //
                                              "coordination", &WorkspaceMeeting::coordination,  //
                                              "measurements", &WorkspaceMeeting::measurements,  //
                                              "monitors", &WorkspaceMeeting::monitors);
};

// From the least to the most engaged. `Ready` has a task that can start, `Waiting` only work that cannot.
enum class WorkState { Idle, Waiting, Ready, Working };

constexpr auto enum_names(WorkState) {
  using enum WorkState;
  return names<WorkState>({{Idle, "idle"}, {Waiting, "waiting"}, {Ready, "ready"}, {Working, "working"}});
}

struct NextTask {
  std::string plan_id;
  std::string title;

  static constexpr auto fields = json::fields("planId", &NextTask::plan_id, "title", &NextTask::title);
};

struct WorkloadEntry {
  std::string id;
  std::string name;
  WorkState state = WorkState::Idle;
  std::optional<NextTask> next;

  static constexpr auto fields = json::fields("id", &WorkloadEntry::id,        //
                                              "name", &WorkloadEntry::name,    //
                                              "state", &WorkloadEntry::state,  //
                                              "next", &WorkloadEntry::next);
};

struct TeamWorkspaceView {
  std::vector<ReviewSummaryRow> reviews;  // in the roundtables view
  std::vector<InstalledTeam> teams;
  std::vector<WorkspaceMeeting> meetings;  // newest first
  std::vector<WorkloadEntry> workload;     // in the kanban view

  static constexpr auto fields = json::fields("reviews", &TeamWorkspaceView::reviews,    //
                                              "teams", &TeamWorkspaceView::teams,        //
                                              "meetings", &TeamWorkspaceView::meetings,  //
                                              "workload", &TeamWorkspaceView::workload);
};

struct WorkspaceQuery {
  View view = View::Roundtables;
  // Narrows the reviews, the workload and the plans that are shown, but never the teams or the meetings.
  std::optional<std::string> team_id = {};
  std::vector<std::string> running_bot_ids = {};
  // For a caller of the kanban view that reads no instructions and no outputs.
  bool outline = false;
};

Result<TeamWorkspaceView> load_workspace(Announcements& announcements, ChatStore& chat,
                                         const WorkspaceQuery& query);

// What the meetings that have their coordination loaded say of one agent. They come newest first.
WorkloadEntry agent_work_status(const Recipient& agent, std::span<const WorkspaceMeeting> meetings);

}  // namespace tavix::announcements

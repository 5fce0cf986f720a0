/*
 * Assembles the workspace from the stored announcements, teams and bots. load_workspace fills the
 * teams and the meetings, with their members and progress, and then lets the query's view add
 * reviews, workload or measurements. For the kanban, agent_work_status reduces a bot's tasks and
 * meetings to one state and the next task it can start. TRY passes the first failure to the
 * caller, so a partly filled workspace is not handed out.
 */
#include "announcements/coordination/workspace.h"

#include <algorithm>
#include <map>
#include <ranges>

namespace tavix::announcements {
namespace {

struct Progress {
  MeetingState state = MeetingState::Discovery;
  std::optional<Phase> phase;
  std::int64_t pending = 0;
};

Result<std::map<std::string, Progress>> load_progress(Announcements& announcements) {
  std::map<std::string, Progress> by_announcement;
  // The subquery counts queued or running tasks that have a decision_id and no decision yet. A
  // task in another state does not count, even if its decision was never given.
  TRY(stored(announcements.database().for_each_row(
      "SELECT c.announcement_id, c.state, c.phase, ("
      "SELECT count(*) FROM announcement_tasks t WHERE t.announcement_id = c.announcement_id "
      "AND t.state IN ('queued', 'running') AND t.decision_id IS NOT NULL AND t.decision IS NULL) "
      "FROM announcement_coordination c",
      [&](sql::Row& row) -> Result<> {
        std::string id;
        // The columns are read in order, so the ID comes first: it selects the entry that the
        // other three columns fill.
        TRY(row.read(id));
        auto& progress = by_announcement[id];
        return row.read(progress.state, progress.phase, progress.pending);
      })));
  return by_announcement;
}

Result<std::vector<WorkspaceMeeting>> load_meetings(Announcements& announcements) {
  auto history = TRY(list_announcement_history(announcements));
  auto members = TRY(load_roster_members(announcements));
  const auto progress = TRY(load_progress(announcements));

  std::vector<WorkspaceMeeting> meetings;
  for (auto& summary : history) {
    // The summary is moved from here, so the lines below take the ID from the meeting.
    auto& meeting = meetings.emplace_back(WorkspaceMeeting{std::move(summary)});
    meeting.members = std::move(members[meeting.id]);
    // Without a coordination row the meeting keeps its defaults: Discovery, no phase and nothing
    // pending.
    if (const auto found = progress.find(meeting.id); found != progress.end()) {
      meeting.state = found->second.state;
      meeting.phase = found->second.phase;
      meeting.pending = found->second.pending;
    }
  }
  return meetings;
}

// One member of the given team is enough to show it the plan. Without a team, membership does not
// matter.
bool shows_plan(const WorkspaceMeeting& meeting, const std::optional<std::string>& team_id) {
  return meeting.plan && meeting.state != MeetingState::Draft &&
         (!team_id || std::ranges::count(meeting.members, *team_id, &RosterMember::team_id) > 0);
}

Result<> add_metrics(Announcements& announcements, const WorkspaceQuery& query,
                     TeamWorkspaceView& workspace) {
  for (auto& meeting : workspace.meetings) {
    if (!shows_plan(meeting, query.team_id)) continue;
    meeting.coordination = TRY(load_coordination(announcements, meeting.id, Detail::Outline));
    meeting.monitors = TRY(load_monitors(announcements.database(), meeting.id));
    meeting.measurements = TRY(load_measurements(announcements.database(), meeting.id));
  }
  return {};
}

// A bot's workload takes every meeting into account, also those whose plan the board does not show.
Result<> add_kanban(Announcements& announcements, ChatStore& chat, const WorkspaceQuery& query,
                    TeamWorkspaceView& workspace) {
  for (auto& meeting : workspace.meetings) {
    // Only a plan that stays in the result is loaded with its texts. The workload gets by with the
    // outline of the others.
    const bool with_texts = !query.outline && shows_plan(meeting, query.team_id);
    meeting.coordination =
        TRY(load_coordination(announcements, meeting.id, with_texts ? Detail::Tasks : Detail::Outline));
  }

  const auto bots = TRY(chat.bots().list_bots());
  for (const auto& bot : bots) {
    const auto team_id = recipient_team(workspace.teams, bot.id).id;
    // Bots without a team are listed only when the query names independent_team_id.
    const bool is_listed = query.team_id ? team_id == *query.team_id : team_id != independent_team_id;
    if (!is_listed) continue;
    auto& entry = workspace.workload.emplace_back(agent_work_status(agent_ref(bot), workspace.meetings));
    // A bot reported as running counts as working even if no task or meeting says so. Its next
    // task stays as computed.
    if (std::ranges::count(query.running_bot_ids, bot.id) > 0) entry.state = WorkState::Working;
  }

  // Must follow the workload: agent_work_status skips a meeting without coordination, so dropping
  // a draft earlier could turn a member who waits on it into an idle bot.
  for (auto& meeting : workspace.meetings) {
    if (!shows_plan(meeting, query.team_id)) meeting.coordination.reset();
  }
  return {};
}

bool can_start(const PlanTaskView& task, const CoordinationView& plan) {
  // A prerequisite that is missing from the plan counts as not ready, so the task stays blocked. A
  // task without prerequisites passes, as all_of is true for an empty list.
  const auto is_ready = [&](const std::string& id) {
    const auto prerequisite = std::ranges::find(plan.tasks, id, &PlanTask::id);
    return prerequisite != plan.tasks.end() && prerequisite->state == TaskState::Ready;
  };
  return plan.state == CoordinationState::Running && !plan.error && task.state == TaskState::Queued &&
         !task.awaiting_approval && std::ranges::all_of(task.depends_on, is_ready);
}

WorkState state_from_task(const PlanTaskView& task, const CoordinationView& plan) {
  if (task.state == TaskState::Ready) return WorkState::Idle;
  if (task.state == TaskState::Running && !task.awaiting_approval) return WorkState::Working;
  // A running task that awaits approval also gets here and is Waiting, since can_start accepts
  // only queued tasks.
  return can_start(task, plan) ? WorkState::Ready : WorkState::Waiting;
}

// A member waits while the meeting is being coordinated, in draft or interrupted, even without a
// task of its own. In other states this gives Idle, which leaves the answer to the bot's tasks.
WorkState state_from_meeting(const WorkspaceMeeting& meeting, const CoordinationView& plan,
                             const std::string& agent_id) {
  using enum CoordinationState;
  if (plan.state == Coordinating && plan.active_agent_id == agent_id) return WorkState::Working;
  const bool is_open = plan.state == Coordinating || plan.state == Draft || plan.state == Interrupted;
  const bool waits = is_open && std::ranges::count(meeting.members, agent_id, &RosterMember::id) > 0;
  return waits ? WorkState::Waiting : WorkState::Idle;
}

}  // namespace

Result<TeamWorkspaceView> load_workspace(Announcements& announcements, ChatStore& chat,
                                         const WorkspaceQuery& query) {
  TeamWorkspaceView workspace;
  // The teams and meetings come before the view, as add_kanban reads both.
  workspace.teams = TRY(backfill_recipient_teams(announcements, chat));
  workspace.meetings = TRY(load_meetings(announcements));
  switch (query.view) {
    case View::Roundtables: workspace.reviews = TRY(load_latest_reviews(announcements, query.team_id)); break;
    case View::Kanban: TRY(add_kanban(announcements, chat, query, workspace)); break;
    case View::Metrics: TRY(add_metrics(announcements, query, workspace)); break;
  }
  return workspace;
}

WorkloadEntry agent_work_status(const Recipient& agent, std::span<const WorkspaceMeeting> meetings) {
  WorkloadEntry entry{agent.id, agent.name};
  // Goes from the oldest plan to the newest, so next is the first startable task of the oldest
  // plan that has one.
  for (const auto& meeting : std::views::reverse(meetings)) {
    if (!meeting.coordination) continue;
    const auto& plan = *meeting.coordination;
    // std::max relies on the order of the WorkState enumerators: a bot that waits in one plan,
    // could start in a second and works in a third ends up as Working.
    entry.state = std::max(entry.state, state_from_meeting(meeting, plan, agent.id));
    for (const auto& task : plan.tasks) {
      if (task.owner_id != agent.id) continue;
      const auto state = state_from_task(task, plan);
      entry.state = std::max(entry.state, state);
      if (state == WorkState::Ready && !entry.next) entry.next = NextTask{meeting.id, task.title};
    }
  }
  return entry;
}

}  // namespace tavix::announcements

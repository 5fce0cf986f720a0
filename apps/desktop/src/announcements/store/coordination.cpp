/*
 * Loads a coordination from its tables into one view, and moves a meeting through its states.
 * While the state is 'coordinating', the phase and the active agent may change; finishing, failing
 * or interrupting ends that, and reopen_coordination() creates the state or returns to it. Rows
 * are read by position, so a SELECT and the from_row() that reads it must keep the same columns in
 * the same order. The backfill of teams stands apart and touches only the recipients.
 */
#include "announcements/store/coordination.h"

#include "announcements/store/roster.h"

namespace tavix::announcements {
namespace {

struct CoordinationRow {
  CoordinationView view;
  std::vector<PlanTask> backlog;

  static Result<CoordinationRow> from_row(sql::Row& row) {
    CoordinationRow result;
    auto& view = result.view;
    TRY(row.read(view.state, view.error, view.phase, view.active_agent_id, view.report, view.goals,
                 view.approved_on, result.backlog));
    return result;
  }
};

struct ReviewRow : ReviewSummary {
  static Result<ReviewRow> from_row(sql::Row& row) {
    ReviewRow review;
    TRY(row.read(review.plan_id, review.reason, review.brief, review.report));
    return review;
  }
};

struct TaskRow {
  PlanTaskView task;
  std::string depends_on;

  static Result<TaskRow> from_row(sql::Row& row) {
    TaskRow result;
    auto& task = result.task;
    TRY(row.read(task.id, task.title, task.instructions, task.owner_id, task.text_only, result.depends_on,
                 task.day, task.goal_id, task.state, task.output, task.error, task.thread_id,
                 task.business_decision));
    // The query yields a proposal only for a running or queued task without a decision, so having
    // one means that the task awaits approval. The flag is set here because load_tasks() may drop
    // the proposal afterwards.
    task.awaiting_approval = task.business_decision.has_value();
    return result;
  }
};

Result<std::vector<PlanTaskView>> load_tasks(sql::Executor& database, std::string_view id, bool with_texts) {
  // Unwanted texts are replaced within the query, the instructions by an empty string and the
  // output by NULL. The proposal is fetched regardless, since the approval flag is derived from
  // it.
  auto rows = TRY(stored(database.query<TaskRow>(
      "SELECT id, title, iif(?2, instructions, ''), owner_id, text_only, depends_on, day, goal_id, state, "
      "iif(?2, output, NULL), error, thread_id, "
      "CASE WHEN state IN ('running', 'queued') AND decision IS NULL THEN proposal END "
      "FROM announcement_tasks WHERE announcement_id = ?1 ORDER BY position",
      id, with_texts)));
  std::vector<PlanTaskView> tasks;
  for (auto& row : rows) {
    // One unreadable list fails the whole load, so a task is never shown as if it depended on
    // nothing.
    row.task.depends_on = TRY(json::read<std::vector<std::string>>(row.depends_on)
                                  .or_fail("The saved announcement plan is invalid."));
    if (!with_texts) row.task.business_decision.reset();
    tasks.push_back(std::move(row.task));
  }
  return tasks;
}

// Shared by failing and interrupting, which differ in what may follow: reopen_coordination()
// accepts only an interrupted meeting.
Result<> end_coordination(Announcements& announcements, std::string_view id, CoordinationState state,
                          std::string_view error) {
  TRY(stored(announcements.database().execute(
      "UPDATE announcement_coordination SET state = ?, active_agent_id = NULL, error = ? "
      "WHERE announcement_id = ? AND state = 'coordinating'",
      state, error, id)));
  return {};
}

}  // namespace

// The other overload runs up to four queries, which agree only within one snapshot. It takes an
// executor so that load_announcement() can call it in a snapshot of its own without asking for the
// single connection again.
Result<std::optional<CoordinationView>> load_coordination(Announcements& announcements, std::string_view id,
                                                          Detail detail) {
  return announcements.snapshot(
      [&](sql::Transaction& transaction) { return load_coordination(transaction, id, detail); });
}

Result<std::optional<CoordinationView>> load_coordination(sql::Executor& database, std::string_view id,
                                                          Detail detail) {
  const bool with_meeting = detail == Detail::Full;
  const bool with_task_texts = detail != Detail::Outline;

  auto row = TRY(stored(database.query_optional<CoordinationRow>(
      "SELECT state, error, phase, active_agent_id, iif(?2, report, NULL), goals, approved_on, backlog "
      "FROM announcement_coordination WHERE announcement_id = ?1",
      id, with_meeting)));
  if (!row) return std::nullopt;

  auto view = std::move(row->view);
  if (with_meeting) {
    view.review = TRY(stored(database.query_optional<ReviewRow>(
        "SELECT plan_id, reason, brief, report FROM team_reviews WHERE meeting_id = ?", id)));
    view.rounds = TRY(stored(
        database.query<RoundMessage>("SELECT phase, bot_id, content, error FROM announcement_round_messages "
                                     "WHERE announcement_id = ? ORDER BY position",
                                     id)));
  }
  view.tasks = TRY(load_tasks(database, id, with_task_texts));
  // Backlog items have no row in announcement_tasks yet, so only their planned fields are known.
  // They come whole from the column, so an outline has to clear their instructions here.
  for (auto& item : row->backlog) {
    if (!with_task_texts) item.instructions.clear();
    view.tasks.push_back({std::move(item)});
  }
  return view;
}

Result<> set_coordination_phase(Announcements& announcements, std::string_view id, Phase phase,
                                std::string_view active_agent_id) {
  // Without the check on the state, a late call would name an active agent again for a meeting
  // that has ended.
  TRY(stored(
      announcements.database().execute("UPDATE announcement_coordination SET phase = ?, active_agent_id = ? "
                                       "WHERE announcement_id = ? AND state = 'coordinating'",
                                       phase, active_agent_id, id)));
  return {};
}

Result<> finish_coordination(Announcements& announcements, std::string_view id, const Plan& plan) {
  // Every task goes into the backlog, those of day 1 too, and approve_plan_on() makes the first
  // rows. The list is stored in the order given, so `plan.tasks` must be sorted by day for
  // promote(). Both agent columns are set from the old row, so the Director is kept although the
  // active agent is cleared.
  TRY(stored(announcements.database().execute(
      "UPDATE announcement_coordination "
      "SET state = ?, report = ?, goals = ?, backlog = ?, "
      "director_id = active_agent_id, active_agent_id = NULL "
      "WHERE announcement_id = ? AND state = 'coordinating'",
      plan.tasks.empty() ? CoordinationState::Finished : CoordinationState::Draft, plan.report,
      write_goal_list(plan.goals), write_task_list(plan.tasks), id)));
  return {};
}

Result<> fail_coordination(Announcements& announcements, std::string_view id, std::string_view error) {
  return end_coordination(announcements, id, CoordinationState::Failed, error);
}

Result<> interrupt_coordination(Announcements& announcements, std::string_view id, std::string_view error) {
  return end_coordination(announcements, id, CoordinationState::Interrupted, error);
}

Result<bool> reopen_coordination(Announcements& announcements, std::string_view id) {
  return announcements.transaction([&](sql::Transaction& transaction) -> Result<bool> {
    const auto [undelivered, contributions] =
        TRY(stored(transaction.query_one<std::pair<std::size_t, std::size_t>>(
            "SELECT count(*) FILTER (WHERE delivery IN ('queued', 'sending')), count(contribution) "
            "FROM announcement_recipients WHERE announcement_id = ?",
            id)));
    // count(contribution) skips NULLs: three delivered recipients of whom two contributed give 0
    // and 2, and the meeting may open if the limit allows two. An unknown id gives 0 and 0 and
    // fails here, before the insert.
    if (undelivered > 0 || contributions == 0 || contributions > max_participants) {
      return fail("Wait for contributions from a supported agent roster.");
    }
    // A review's meeting is taken up again by the review scan alone.
    const auto changed = TRY(stored(transaction.execute(
        "INSERT INTO announcement_coordination (announcement_id, state, phase) "
        "VALUES (?, 'coordinating', 'brainstorm') "
        "ON CONFLICT (announcement_id) DO UPDATE SET state = 'coordinating', error = NULL "
        "WHERE state = 'interrupted' AND report IS NULL AND approved_on IS NULL "
        "AND NOT EXISTS (SELECT 1 FROM team_reviews WHERE meeting_id = excluded.announcement_id)",
        id)));
    return changed == 1;
  });
}

Result<std::vector<InstalledTeam>> backfill_recipient_teams(Announcements& announcements, ChatStore& chat) {
  auto& database = announcements.database();
  const auto bot_ids = TRY(stored(database.query<std::string>(
      "SELECT DISTINCT bot_id FROM announcement_recipients WHERE team_id IS NULL")));
  const auto bots = TRY(chat.bots().list_bots());
  auto teams = TRY(teams_among(chat, bots));
  // The teams are part of the result, so they are loaded even when no recipient needs one.
  if (bot_ids.empty()) return teams;

  TRY(stored(database.transaction([&](sql::Transaction& transaction) -> Result<> {
    for (const auto& bot_id : bot_ids) {
      const auto team = recipient_team(teams, bot_id);
      // The ids were collected before this transaction, so `team_id IS NULL` is tested again to
      // keep a team that was set in between. One update covers all the announcements that the bot
      // received.
      TRY(
          transaction.execute("UPDATE announcement_recipients SET team_id = ?, team_name = ? "
                              "WHERE bot_id = ? AND team_id IS NULL",
                              team.id, team.name, bot_id));
    }
    return {};
  })));
  return teams;
}

}  // namespace tavix::announcements

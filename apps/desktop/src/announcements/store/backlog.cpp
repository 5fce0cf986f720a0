/*
 * Moves plan tasks from the `backlog` column into rows of announcement_tasks once their day has
 * come. Approval and the later promotion share promote(), which counts the days from the stored
 * approval date. It inserts the rows and shortens the backlog in one transaction, so that a task
 * is not found in both places.
 */
#include "announcements/store/backlog.h"

#include <algorithm>
#include <span>

namespace tavix::announcements {
namespace {

Result<IdSet> promote(sql::Transaction& transaction, std::string_view plan_id, Date today) {
  const auto [approved_on, backlog] =
      TRY(transaction.query_one<std::pair<std::string, std::vector<PlanTask>>>(
          "SELECT approved_on, backlog FROM announcement_coordination WHERE announcement_id = ?", plan_id));
  const auto approval = parse_date(approved_on);
  if (!approval) return fail("the approval date {} is no date", approved_on);

  // Whoever writes a backlog keeps it in the order of its days.
  const auto plan_day = (today - *approval).count() + 1;
  // Approved on 3 March, a plan is on day 3 on 5 March, so everything up to day 3 moves, including
  // days that were missed. The binary search depends on the order by day.
  const auto first_later =
      std::ranges::partition_point(backlog, [&](const PlanTask& task) { return task.day <= plan_day; });
  IdSet owners;
  if (first_later == backlog.begin()) return owners;

  // New rows follow the highest position in use: after 0 to 4 comes 5, and a plan without tasks
  // starts at 0.
  auto position = TRY(transaction.query_one<std::int64_t>(
      "SELECT COALESCE(MAX(position) + 1, 0) FROM announcement_tasks WHERE announcement_id = ?", plan_id));
  for (const auto& task : std::span(backlog.begin(), first_later)) {
    owners.insert(task.owner_id);
    TRY(transaction.execute(
        "INSERT INTO announcement_tasks "
        "(announcement_id, position, id, title, instructions, owner_id, depends_on, day, goal_id, text_only) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        plan_id, position++, task.id, task.title, task.instructions, task.owner_id,
        write_dependency_list(task.depends_on), task.day, task.goal_id, task.text_only));
  }
  const std::vector<PlanTask> later(first_later, backlog.end());
  TRY(transaction.execute("UPDATE announcement_coordination SET backlog = ? WHERE announcement_id = ?",
                          write_task_list(later), plan_id));
  return owners;
}

}  // namespace

Result<bool> approve_plan_on(Announcements& announcements, std::string_view plan_id, Date today) {
  return stored(announcements.database().transaction([&](sql::Transaction& transaction) -> Result<bool> {
    const auto changed =
        TRY(transaction.execute("UPDATE announcement_coordination SET state = 'running', approved_on = ? "
                                "WHERE announcement_id = ? AND state = 'draft'",
                                format_date(today), plan_id));
    // promote() reads `approved_on` back, so the update must come first. A second approval finds
    // no draft, changes 0 rows and promotes nothing.
    if (changed == 1) TRY(promote(transaction, plan_id, today));
    return changed == 1;
  }));
}

Result<IdSet> promote_due_backlog(sql::Transaction& transaction, std::string_view plan_id, Date today) {
  return stored(promote(transaction, plan_id, today));
}

}  // namespace tavix::announcements

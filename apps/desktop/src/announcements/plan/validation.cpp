/*
 * Turns a model's answer into a plan, or into the message of the first rule it breaks. The checks
 * run from the outside in: form, report, task count, goals, schedule, single tasks, dependencies.
 * Later steps lean on earlier ones, so their order is part of the contract. Tasks offered by a
 * team lead are filled in along the way, which means that the returned plan can hold more than the
 * answer did.
 */
#include "announcements/plan/validation.h"

#include <algorithm>

#include <tavix/base/text.h>

#include "announcements/plan/answer_text.h"

namespace tavix::announcements {
namespace {

constexpr std::size_t max_tasks = 90;
constexpr std::size_t max_task_id_bytes = 64;
constexpr std::size_t max_instruction_bytes = 2000;
constexpr std::size_t max_dependencies = 6;

// One complete fence, with or without the word json.
std::string_view without_code_fence(std::string_view answer) {
  // The longer prefix goes first; the plain fence would match as well and leave the word json in
  // front of the plan.
  auto inside = text::strip_prefix(answer, "```json");
  if (!inside) inside = text::strip_prefix(answer, "```");
  // If the closing fence is missing, the answer is returned whole, fence included, and then fails
  // to parse as JSON.
  return inside ? text::strip_suffix(*inside, "```").value_or(answer) : answer;
}

bool is_task_id(std::string_view id) {
  constexpr std::string_view allowed = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_";
  return !id.empty() && id.size() <= max_task_id_bytes &&
         id.find_first_not_of(allowed) == std::string_view::npos;
}

Result<IdSet> check_goals(const Plan& plan, const IdSet& participant_ids) {
  if (plan.goals.empty()) return fail("Define at least one objective with a measurable key result and KPI.");
  IdSet ids;
  for (const auto& goal : plan.goals) {
    const bool has_task = std::ranges::find(plan.tasks, goal.id, &PlanTask::goal_id) != plan.tasks.end();
    // The insert comes first and fails on a repeated id. The ids that are returned serve
    // check_schedule, which tests the link in the other direction, from task to goal.
    if (!ids.insert(goal.id).second || !goal.is_valid(participant_ids) || !has_task) {
      return fail(
          "Each goal needs a unique ID, a participant owner, all measurement fields and at least one task.");
    }
  }
  return ids;
}

Result<> check_schedule(const std::vector<PlanTask>& tasks, const IdSet& goal_ids) {
  const bool linked =
      std::ranges::all_of(tasks, [&](const PlanTask& task) { return goal_ids.contains(task.goal_id); });
  // front() needs at least one task, which the count check before this call ensures. Several tasks
  // may share a day, and days may be skipped.
  if (!linked || tasks.front().day != 1 || !std::ranges::is_sorted(tasks, {}, &PlanTask::day)) {
    return fail("Link tasks to goals and order them by day starting at day 1.");
  }
  return {};
}

Result<> apply_backlog_offer(const BacklogOffers& offers, PlanTask& task) {
  const auto offer = offers.items.find(task.id);
  if (offer == offers.items.end()) {
    // A task that was not offered is fine as long as its owner is not in a led department.
    if (!offers.led_members.contains(task.owner_id)) return {};
    return fail("Use an exact offered item ID for members of a led department.");
  }
  const Deliverable& item = offer->second;
  // An empty owner means that the answer left the choice to the offer. A different name is refused
  // rather than overwritten.
  if (!task.owner_id.empty() && task.owner_id != item.owner_id) {
    return fail("Keep the assignee selected by the team lead.");
  }
  task.owner_id = item.owner_id;
  task.title = item.title;
  task.text_only = item.text_only;
  task.instructions = item.instructions + "\n\n" + item.value + "\n\n" + item.acceptance;
  return {};
}

Result<> complete_tasks(std::vector<PlanTask>& tasks, const IdSet& participant_ids,
                        const BacklogOffers& offers) {
  IdSet ids;
  for (auto& task : tasks) {
    // The offer has to be applied first, since it supplies the owner, title and instructions
    // tested below. The byte limit thus covers the joined instructions.
    TRY(apply_backlog_offer(offers, task));
    if (!is_task_id(task.id) || !ids.insert(task.id).second) {
      return fail("The draft plan has invalid or duplicate task IDs.");
    }
    if (!participant_ids.contains(task.owner_id)) {
      return fail("The draft plan names an agent without a successful contribution.");
    }
    if (!is_filled(task.title, max_task_title_bytes) ||
        !is_filled(task.instructions, max_instruction_bytes) || task.depends_on.size() > max_dependencies) {
      return fail("The draft plan has an invalid task field.");
    }
  }
  return {};
}

// A depth-first walk that visits each task once.
class DependencyCheck {
 public:
  explicit DependencyCheck(const std::vector<PlanTask>& tasks) : tasks_(tasks) {}

  // An id in `entered_` but not in `done_` belongs to a task whose prerequisites are still being
  // walked, so meeting it again closes a cycle. With a needing b and b needing a, the walk enters
  // a, then b, and fails at the second a.
  Result<> check_dependencies(const PlanTask& task) {
    if (done_.contains(task.id)) return {};
    if (!entered_.insert(task.id).second) return fail("The draft plan has a dependency cycle.");
    IdSet seen;
    for (const auto& id : task.depends_on) {
      if (!seen.insert(id).second) return fail("The draft plan repeats a dependency.");
      const auto prerequisite = std::ranges::find(tasks_, id, &PlanTask::id);
      if (prerequisite == tasks_.end()) return fail("The draft plan has an unknown dependency.");
      // A prerequisite on the same day is allowed.
      if (prerequisite->day > task.day) return fail("Schedule prerequisites no later than their dependents.");
      TRY(check_dependencies(*prerequisite));
    }
    done_.insert(task.id);
    return {};
  }

 private:
  // This is a reference, so the list must outlive the check and stay unchanged during it.
  const std::vector<PlanTask>& tasks_;
  IdSet entered_;
  IdSet done_;
};

}  // namespace

Result<Plan> validate_draft_plan(std::string_view answer, const IdSet& participant_ids,
                                 const BacklogOffers& offers) {
  auto plan = TRY(json::read<Plan>(text::trim(without_code_fence(answer)))
                      .or_fail("The draft plan was not valid structured JSON."));
  if (!is_filled(plan.report, max_report_bytes)) return fail("The plan report was missing or too long.");
  // A report with neither goals nor tasks is a valid plan with nothing to do. Goals without tasks
  // fail the count below.
  if (plan.tasks.empty() && plan.goals.empty()) return plan;
  if (plan.tasks.empty() || plan.tasks.size() > max_tasks) {
    return fail("The draft plan has an invalid task count.");
  }

  const auto goal_ids = TRY(check_goals(plan, participant_ids));
  TRY(check_schedule(plan.tasks, goal_ids));
  TRY(complete_tasks(plan.tasks, participant_ids, offers));
  // Ids are known to be unique by now, so looking up a prerequisite by id is unambiguous.
  DependencyCheck check(plan.tasks);
  for (const auto& task : plan.tasks) TRY(check.check_dependencies(task));
  return plan;
}

}  // namespace tavix::announcements

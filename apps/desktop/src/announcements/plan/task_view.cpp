/*
 * Builds the JSON entries that describe a plan's tasks to others: a short status form, and the
 * outputs of the tasks that another one depends on.
 */
#include "announcements/plan/task_view.h"

#include <algorithm>

#include <tavix/base/text.h>

namespace tavix::announcements {

json::Value plan_task_entry(std::string_view plan_id, const PlanTaskView& task) {
  return json::Object{{"plan", plan_id},
                      {"task", task.id},
                      {"title", task.title},
                      {"ownerId", task.owner_id},
                      {"state", name_of(task.state)},
                      {"awaitingApproval", task.awaiting_approval}};
}

json::Array prerequisite_entries(const PlanTask& task, std::span<const PlanTaskView> plan_tasks) {
  constexpr std::size_t max_output_bytes = 8192;
  json::Array entries;
  for (const auto& id : task.depends_on) {
    const auto prerequisite = std::ranges::find(plan_tasks, id, &PlanTask::id);
    std::string_view output;
    // A prerequisite without output still gets an entry, with an empty text, so the entries match
    // `depends_on` in number and order.
    if (prerequisite != plan_tasks.end() && prerequisite->output) output = *prerequisite->output;
    // The cut keeps characters whole: 8191 letters and a two-byte character give 8191 bytes, not
    // 8192.
    entries.emplace_back(
        json::Object{{"taskId", id}, {"output", text::first_bytes(output, max_output_bytes)}});
  }
  return entries;
}

}  // namespace tavix::announcements

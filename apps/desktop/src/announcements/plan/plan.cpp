/*
 * Checks a goal's fields and turns tasks, goals and dependency ids into JSON text.
 */
#include "announcements/plan/plan.h"

#include <algorithm>

#include "announcements/plan/answer_text.h"

namespace tavix::announcements {

// The limit counts bytes, so 300 two-byte characters are too long. `owner_id` needs no text check,
// since it has to be one of the participants.
bool Goal::is_valid(const IdSet& participant_ids) const {
  constexpr std::size_t max_field_bytes = 500;
  const std::string_view texts[] = {id, objective, key_result, kpi, target, deadline, source, cadence};
  return participant_ids.contains(owner_id) &&
         std::ranges::all_of(texts, [](std::string_view field) { return is_filled(field, max_field_bytes); });
}

std::string write_task_list(const std::vector<PlanTask>& tasks) {
  return json::write(tasks);
}

std::string write_goal_list(const std::vector<Goal>& goals) {
  return json::write(goals);
}

std::string write_dependency_list(const std::vector<std::string>& task_ids) {
  return json::write(task_ids);
}

}  // namespace tavix::announcements

// The records in which a team's plan travels between models, the database and the window. Reading is
// strict about form; what makes a plan acceptable is in validation.h.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <tavix/json/record.h>

namespace tavix::announcements {

using IdSet = std::set<std::string, std::less<>>;

struct Goal {
  std::string id;
  std::string objective;
  std::string key_result;
  std::string kpi;
  std::string target;
  std::string deadline;
  std::string source;
  std::string cadence;
  std::string owner_id;

  // Owned by a participant, with every text filled in and within its limit.
  bool is_valid(const IdSet& participant_ids) const;

  bool operator==(const Goal&) const = default;

  static constexpr bool deny_unknown_fields = true;
  static constexpr auto fields = json::fields("id", &Goal::id,                 //
                                              "objective", &Goal::objective,   //
                                              "keyResult", &Goal::key_result,  //
                                              "kpi", &Goal::kpi,               //
                                              "target", &Goal::target,         //
                                              "deadline", &Goal::deadline,     //
                                              "source", &Goal::source,         //
                                              "cadence", &Goal::cadence,       //
                                              "ownerId", &Goal::owner_id);
};

// The defaulted fields are those that a task takes over from a team lead's offer.
struct PlanTask {
  std::string id;
  std::string title;
  std::string instructions;
  std::string owner_id;
  bool text_only = false;
  std::vector<std::string> depends_on;
  std::int32_t day = 1;  // day 1 is the day of approval
  std::string goal_id;

  bool operator==(const PlanTask&) const = default;

  static constexpr std::string_view json_name = "Task";
  static constexpr bool deny_unknown_fields = true;
  static constexpr auto fields = json::fields("id", &PlanTask::id,                                       //
                                              "title", json::defaulted(&PlanTask::title),                //
                                              "instructions", json::defaulted(&PlanTask::instructions),  //
                                              "ownerId", json::defaulted(&PlanTask::owner_id),           //
                                              "textOnly", json::defaulted(&PlanTask::text_only),         //
                                              "dependsOn", &PlanTask::depends_on,                        //
                                              "day", &PlanTask::day,                                     //
                                              "goalId", &PlanTask::goal_id);
};

struct Plan {
  std::string report;  // Markdown
  std::vector<Goal> goals;
  std::vector<PlanTask> tasks;

  static constexpr bool deny_unknown_fields = true;
  static constexpr auto fields = json::fields("report", &Plan::report,  //
                                              "goals", &Plan::goals,    //
                                              "tasks", &Plan::tasks);
};

// One item that a team lead offers for the backlog. The meeting gives it its id.
struct Deliverable {
  std::string title;
  std::string instructions;
  std::string owner_id;
  bool lead_decision = false;
  bool text_only = false;
  std::string value;
  std::string acceptance;

  static constexpr bool deny_unknown_fields = true;
  static constexpr auto fields =
      json::fields("title", &Deliverable::title,                                  //
                   "instructions", &Deliverable::instructions,                    //
                   "ownerId", &Deliverable::owner_id,                             //
                   "leadDecision", json::defaulted(&Deliverable::lead_decision),  //
                   "textOnly", json::defaulted(&Deliverable::text_only),          //
                   "value", &Deliverable::value,                                  //
                   "acceptance", &Deliverable::acceptance);
};

namespace backlog {

// A team lead's answer to the backlog question.
struct Proposal {
  std::vector<Deliverable> tasks;

  static constexpr bool deny_unknown_fields = true;
  static constexpr auto fields = json::fields("tasks", &Proposal::tasks);
};

}  // namespace backlog

// The texts of the columns `backlog`, `goals` and `depends_on`. A query reads them straight into these types.
std::string write_task_list(const std::vector<PlanTask>& tasks);
std::string write_goal_list(const std::vector<Goal>& goals);
std::string write_dependency_list(const std::vector<std::string>& task_ids);

}  // namespace tavix::announcements

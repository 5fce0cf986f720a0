#pragma once

#include <optional>
#include <span>
#include <string>

#include "announcements/plan/plan.h"
#include "announcements/plan/proposal.h"

namespace tavix::announcements {

// `Backlog` is a task whose day has not come: it has no row of its own yet.
enum class TaskState { Backlog, Queued, Running, Ready, Failed, Blocked, Unconfirmed };

constexpr auto enum_names(TaskState) {
  return names<TaskState>({{TaskState::Backlog, "backlog"},
                           {TaskState::Queued, "queued"},
                           {TaskState::Running, "running"},
                           {TaskState::Ready, "ready"},
                           {TaskState::Failed, "failed"},
                           {TaskState::Blocked, "blocked"},
                           {TaskState::Unconfirmed, "unconfirmed"}});
}

// A task of a plan together with how far it has come.
struct PlanTaskView : PlanTask {
  TaskState state = TaskState::Backlog;
  std::optional<std::string> output;
  std::optional<std::string> error;
  std::optional<std::string> thread_id;
  bool awaiting_approval = false;  // exactly while there is a business decision
  std::optional<mission::Proposal> business_decision;

  static constexpr std::string_view json_name = "PlanTaskView";
  static constexpr auto fields = json::fields("id", &PlanTask::id,                                   //
                                              "title", &PlanTask::title,                             //
                                              "instructions", &PlanTask::instructions,               //
                                              "ownerId", &PlanTask::owner_id,                        //
                                              "textOnly", &PlanTask::text_only,                      //
                                              "dependsOn", &PlanTask::depends_on,                    //
                                              "day", &PlanTask::day,                                 //
                                              "goalId", &PlanTask::goal_id,                          //
                                              "state", &PlanTaskView::state,                         //
                                              "output", &PlanTaskView::output,                       //
                                              "error", &PlanTaskView::error,                         //
                                              "threadId", &PlanTaskView::thread_id,                  //
                                              "awaitingApproval", &PlanTaskView::awaiting_approval,  //
                                              "businessDecision", &PlanTaskView::business_decision);
};

// The short form in which a team's status lists a task.
json::Value plan_task_entry(std::string_view plan_id, const PlanTaskView& task);

// What a mission is told of the tasks that `task` depends on, all of which are among `plan_tasks`.
json::Array prerequisite_entries(const PlanTask& task, std::span<const PlanTaskView> plan_tasks);

}  // namespace tavix::announcements

#include "announcements/coordination/plan_execution.h"

#include <algorithm>
#include <memory>

#include <tavix/base/log.h>
#include <tavix/base/mutex.h>
#include <tavix/base/scope_exit.h>
#include <tavix/base/wait.h>

#include "announcements/store/coordination.h"
#include "announcements/store/tasks.h"

namespace tavix::announcements {
namespace {

constexpr Log logger{"tavix_desktop::announcements::coordination"};

struct MissionResult {
  std::string task_id;
  TaskOutcome outcome;
};

// Where missions leave their results. They share it with their run, which a mission may outlive.
class MissionResults {
 public:
  void add(MissionResult result) {
    const MutexLock lock(mutex_);
    results_.push_back(std::move(result));
  }

  std::vector<MissionResult> take() {
    const MutexLock lock(mutex_);
    return std::exchange(results_, {});
  }

 private:
  Mutex mutex_;
  std::vector<MissionResult> results_ GUARDED_BY(mutex_);
};

enum class Prerequisites { Ready, Pending, Lost };

Result<Prerequisites> prerequisites_of(const PlanTask& task, const CoordinationView& plan) {
  using enum TaskState;
  bool pending = false;
  bool lost = false;
  for (const auto& id : task.depends_on) {
    const auto prerequisite = std::ranges::find(plan.tasks, id, &PlanTask::id);
    if (prerequisite == plan.tasks.end()) return fail("Unknown prerequisite.");
    const auto state = prerequisite->state;
    lost |= state == Failed || state == Blocked || state == Unconfirmed;
    pending |= state != Ready;
  }
  if (lost) return Prerequisites::Lost;
  return pending ? Prerequisites::Pending : Prerequisites::Ready;
}

// A mission that waits for the user's decision leaves its owner free for another.
IdSet busy_owners(const CoordinationView& plan) {
  IdSet owners;
  for (const auto& task : plan.tasks) {
    if (task.state == TaskState::Running && !task.awaiting_approval) owners.insert(task.owner_id);
  }
  return owners;
}

bool is_open(const PlanTaskView& task) {
  return task.state == TaskState::Queued || task.state == TaskState::Running;
}

std::string mission_brief(std::string_view prompt, const PlanTask& task, const CoordinationView& plan) {
  const auto goal = std::ranges::find(plan.goals, task.goal_id, &Goal::id);
  const json::Value brief =
      json::Object{{"announcement", prompt},
                   {"goal", goal == plan.goals.end() ? json::Value() : json::to_value(*goal)},
                   {"prerequisites", prerequisite_entries(task, plan.tasks)},
                   {"task", json::to_value(task)}};
  return brief.dump();
}

// One run of one plan. Every pass reads the plan anew, so the database is the only state that counts.
class PlanRun {
 public:
  PlanRun(const ExecutionContext& context, Workers& workers, std::string plan_id, bool scheduled)
      : context_(context),
        database_(context.announcements.database()),
        workers_(workers),
        plan_id_(std::move(plan_id)),
        scheduled_(scheduled),
        stop_(workers.stopping()) {}

  // Missions that still wait give up. A turn that has begun runs on, but nobody stores its outcome.
  ~PlanRun() { stop_.request_stop(); }

  Result<> run() {
    auto changes = context_.announcements.changes().subscribe();
    TRY(load_setting());
    while (true) {
      // In this order, and from the source: a failure that quitting caused must never be stored.
      auto results = results_->take();
      if (workers_.stopping().stop_requested()) break;
      TRY(store_results(std::move(results)));
      const auto plan = TRY(load_coordination(context_.announcements, plan_id_, Detail::Tasks));
      if (!plan) return fail("No draft plan.");
      if (plan->state != CoordinationState::Running) break;

      const bool view_is_stale = TRY(advance_queued_tasks(*plan));
      if (view_is_stale) continue;
      if (in_flight_ > 0) {
        if (!changes.wait(stop_.token())) break;
      } else if (std::ranges::any_of(plan->tasks, is_open)) {
        return fail("The saved task dependencies are invalid.");
      } else if (TRY(finish_plan(database_, plan_id_))) {
        break;
      }
    }
    return {};
  }

 private:
  Result<> load_setting() {
    // A follow-up's own prompt only asks for more work; its missions serve the goal of the plan before it.
    prompt_ = TRY(stored(database_.query_one<std::string>(
        "SELECT coalesce(source.prompt, a.prompt) FROM announcements a "
        "LEFT JOIN idle_followups f ON f.meeting_id = a.id "
        "LEFT JOIN announcements source ON source.id = f.plan_id WHERE a.id = ?",
        plan_id_)));
    const auto members = TRY(stored(database_.query<std::string>(
        "SELECT bot_id FROM announcement_recipients WHERE announcement_id = ? AND team_id != ?", plan_id_,
        independent_team_id)));
    team_members_.insert(members.begin(), members.end());
    return {};
  }

  // Starts or blocks what can be. True when `plan` must be read again before anything is concluded from it.
  Result<bool> advance_queued_tasks(const CoordinationView& plan) {
    auto busy = busy_owners(plan);
    bool view_is_stale = false;
    for (const auto& task : plan.tasks) {
      if (task.state != TaskState::Queued) continue;
      const auto prerequisites = TRY(prerequisites_of(task, plan));
      if (prerequisites == Prerequisites::Pending) continue;
      if (prerequisites == Prerequisites::Lost) {
        TRY(block_task(database_, plan_id_, task.id));
        view_is_stale = true;
        continue;
      }
      const bool occupies_owner = team_members_.contains(task.owner_id) && !task.awaiting_approval;
      if (occupies_owner && !busy.insert(task.owner_id).second) continue;
      if (TRY(claim_task(database_, plan_id_, task.id))) {
        start_mission({plan_id_, task, mission_brief(prompt_, task, plan), scheduled_});
      } else {
        view_is_stale = true;
      }
    }
    return view_is_stale;
  }

  void start_mission(MissionJob job) {
    ++in_flight_;
    workers_.post([&context = context_, results = results_, job = std::move(job), stop = stop_.token()] {
      // Not even an exception may leave the run waiting.
      std::optional outcome = TaskOutcome{TaskState::Failed, std::string(mission_incomplete)};
      const ScopeExit report([&] {
        if (outcome) results->add({job.task.id, std::move(*outcome)});
        context.announcements.changes().raise();
      });
      outcome = run_plan_task(context, job, stop);
    });
  }

  // What the mission itself has stored comes first: a claimed operation whose effect is unknown, as after a
  // crash, or its output.
  Result<> store_results(std::vector<MissionResult> results) {
    for (auto& [task_id, outcome] : results) {
      --in_flight_;
      TRY(settle_task(database_, plan_id_, task_id, outcome.state, std::move(outcome.text)));
    }
    return {};
  }

  const ExecutionContext& context_;
  sql::Database& database_;
  Workers& workers_;
  const std::string plan_id_;
  const bool scheduled_;
  LinkedStop stop_;

  std::string prompt_;
  IdSet team_members_;
  const std::shared_ptr<MissionResults> results_ = std::make_shared<MissionResults>();
  std::size_t in_flight_ = 0;
};

}  // namespace

void PlanExecution::spawn_plan_execution(std::string plan_id, bool scheduled) {
  workers_.post([this, plan_id = std::move(plan_id), scheduled] { execute_plan(plan_id, scheduled); });
}

void PlanExecution::execute_plan(const std::string& plan_id, bool scheduled) {
  const auto ran = PlanRun(context_, workers_, plan_id, scheduled).run();
  if (ran) return;
  logger.error("announcement execution storage: {}", ran.error().message());
  logger.warn_on_failure("could not interrupt the plan", interrupt_plan(context_.announcements, plan_id));
}

}  // namespace tavix::announcements

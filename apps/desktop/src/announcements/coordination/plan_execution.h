#pragma once

#include <tavix/base/workers.h>

#include "announcements/coordination/plan_mission.h"

namespace tavix::announcements {

// Carries approved plans out. A plan's run starts each queued task as a mission once its prerequisites are
// ready, one at a time for each member of a team, and alone stores the results. It ends the plan as finished,
// or as interrupted when it cannot go on; after a quit it stores nothing. Safe on any thread.
class PlanExecution final : public PlanRuns {
 public:
  PlanExecution(ExecutionContext context, Workers& workers) : context_(context), workers_(workers) {}

  // Only for whoever has just set the plan running, so that a plan has one run at a time.
  void spawn_plan_execution(std::string plan_id, bool scheduled) override;

 private:
  void execute_plan(const std::string& plan_id, bool scheduled);

  const ExecutionContext context_;
  Workers& workers_;
};

}  // namespace tavix::announcements

#pragma once

#include <string>

#include <tavix/base/workers.h>

#include "announcements/agents/ports.h"
#include "announcements/store/coordination.h"
#include "mission_notifications/mission_notifications.h"
#include "updates/update_gate.h"

namespace tavix::announcements {

// Makes the days of approved plans happen: it queues the tasks whose day has come, runs a plan again that has
// queued tasks, and posts deadline notices. That is also how missions resume after a restart.
class Roadmap {
 public:
  Roadmap(Announcements& announcements, ChatStore& chat, PlanRuns& plan_runs,
          MissionNotifications& notifications)
      : announcements_(announcements), chat_(chat), plan_runs_(plan_runs), notifications_(notifications) {}

  // A pass now and every minute, but none while the gate refuses.
  void run_daily_roadmap(Workers& workers, const updates::UpdateGate& update_gate);

  // Failures are logged, and the next pass tries again.
  void run_once();

 private:
  Result<> schedule_plan(const std::string& plan_id, CoordinationState state, Date today);
  Result<> release_work(const std::string& plan_id, CoordinationState state, Date today);
  Result<> hold_work_back(const std::string& plan_id, CoordinationState state, Date today);

  Announcements& announcements_;
  ChatStore& chat_;
  PlanRuns& plan_runs_;
  MissionNotifications& notifications_;
};

}  // namespace tavix::announcements

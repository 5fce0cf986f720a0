#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "announcements/schedulers/metric_observation.h"
#include "announcements/schedulers/work_queue.h"
#include "updates/update_gate.h"

namespace tavix::announcements {

// The moves of a goal's daily check, each guarded by the state it leaves; docs/announcements.md draws them.
// Claims every goal that is due today: one not yet checked today, one whose retry time has come, and one that
// lacked its source when `new_server` says that a server has connected since.
Result<std::vector<DueGoal>> claim_due_goals(Announcements& announcements, bool new_server);
// Ends a claim with its value or its obstacle. An outcome that comes after a later day has claimed the goal
// is dropped.
Result<> record_outcome(Announcements& announcements, const DueGoal& due, const KpiOutcome& outcome);

// Measures every goal of an approved plan once a day. An attempt without a value is repeated after an hour,
// and one that lacked its source as soon as another MCP server has connected.
class MetricMonitor {
 public:
  static constexpr std::size_t max_observations_at_once = 8;

  MetricMonitor(MetricContext context, Workers& workers)
      : context_(std::move(context)), workers_(workers), observations_(workers, max_observations_at_once) {}

  // A pass now and every minute, but none while the gate refuses.
  void run_kpi_monitor(const updates::UpdateGate& update_gate);

  // Claims the goals that are due and leaves them to the workers. For one thread at a time.
  void run_once();

 private:
  bool has_new_server();
  void measure_goal(const DueGoal& due);

  const MetricContext context_;
  Workers& workers_;
  std::vector<std::string> known_servers_;
  WorkQueue observations_;
};

}  // namespace tavix::announcements

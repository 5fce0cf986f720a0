/*
 * Builds what lets a team work on its own: roundtables, deliveries, the execution of plans, and
 * the scans that run on a schedule. Plans are reached from commands and from the tools of agents,
 * and both ways lead to the same deliveries. Objects are made in the order in which they need each
 * other, and nothing periodic runs before the start step.
 */
#include "announcements/commands.h"
#include "announcements/coordination/plan_execution.h"
#include "announcements/coordination/roadmap.h"
#include "announcements/coordination/roundtable.h"
#include "announcements/schedulers/crew_outbox.h"
#include "announcements/schedulers/metric_monitor.h"
#include "announcements/schedulers/review_scan.h"
#include "announcements/turn_tools.h"
#include "app/features.h"
#include "app/late_plugs.h"
#include "assembly/assembly.h"
#include "mcp_state/mcp_state.h"

namespace tavix::app {

void add_coordination(Assembly& assembly, ChatStore& store, const updates::UpdateGate& gate,
                      const AnnouncementParts& announcements, const IntegrationParts& integrations,
                      const BridgeParts& bridge) {
  using namespace tavix::announcements;
  auto& history = announcements.history;
  auto& contributors = announcements.contributors;
  auto& turns = announcements.turns;
  const auto& second_brain = announcements.second_brain;
  auto& notifications = announcements.notifications;
  auto& workers = assembly.workers;

  // The roundtable comes first because deliveries take it, and deliveries come before the
  // commands, the delegation and the review scan that share them.
  auto& roundtable = assembly.make<Roundtable>(history, store, contributors, workers.stopping());
  auto& deliveries = assembly.make<Deliveries>(history, store, second_brain, contributors, roundtable,
                                               announcements.engagements, workers);
  // The planning commands and the daily roadmap use this one execution, so plans started either
  // way go through the same object.
  auto& execution = assembly.make<PlanExecution>(ExecutionContext{history, store, turns, gate}, workers);
  add_planning_commands(assembly.commands, history, deliveries, execution, gate);
  add_workspace_command(assembly.commands, history, store, turns);

  auto& tools = assembly.make<TurnTools>(TeamTools(history, store, turns, notifications, gate),
                                         Delegation(store, deliveries, gate));
  // The bridge was built earlier, with this plug empty. From here on, the team tools and the
  // delegation that an agent calls reach the objects above.
  bridge.team_tools.bind(tools);

  auto& monitor =
      assembly.make<MetricMonitor>(MetricContext{history, store, contributors, announcements.engagements,
                                                 integrations.mcp, assembly.data_folder},
                                   workers);
  auto& reviews = assembly.make<ReviewScan>(ReviewContext{history, store, contributors, deliveries,
                                                          announcements.engagements, turns, second_brain,
                                                          workers, assembly.data_folder});
  auto& roadmap = assembly.make<Roadmap>(history, store, execution, notifications);
  // Every name captured here is a reference to an object that lives on, so the action still works
  // after this function has returned. A plain local value added to the list would be gone by then,
  // and must be captured by copy.
  assembly.on_start(StartStep::Coordination, [&] {
    monitor.run_kpi_monitor(gate);
    // The outbox drain is a free function with no object to keep, and the only one of the four
    // that is not given the update gate.
    run_crew_outbox_drain(workers, history, second_brain);
    reviews.run_review_scan(gate);
    roadmap.run_daily_roadmap(workers, gate);
  });
}

}  // namespace tavix::app

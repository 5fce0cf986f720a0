#pragma once

#include "announcements/agents/delivery.h"
#include "ipc/command_table.h"
#include "updates/update_gate.h"

namespace tavix::announcements {

// Reading announcements, and the user's part in a plan under way: its channel, decisions and measurements.
void add_announcement_commands(ipc::CommandTable& table, Announcements& announcements, ChatStore& chat);

// The commands that start work: submitting, resuming a meeting, and approving a plan.
void add_planning_commands(ipc::CommandTable& table, Announcements& announcements, Deliveries& deliveries,
                           PlanRuns& plan_runs, const updates::UpdateGate& update_gate);

// announcement_workspace
void add_workspace_command(ipc::CommandTable& table, Announcements& announcements, ChatStore& chat,
                           MissionTurns& turns);

}  // namespace tavix::announcements

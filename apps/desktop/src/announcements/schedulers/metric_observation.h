// One attempt to measure a goal. Its source is the team's board, a report file of its owner, or else a
// read-only tool of a connected MCP server, which the owner picks. Nothing is stored or logged here.
#pragma once

#include <filesystem>
#include <stop_token>
#include <string>

#include "announcements/agents/contribution.h"
#include "announcements/agents/ports.h"
#include "announcements/plan/plan.h"
#include "announcements/schedulers/metric_check.h"
#include "announcements/store/announcements.h"

namespace tavix {
class McpState;
}

namespace tavix::announcements {

struct DueGoal {
  std::string plan_id;
  Goal goal;
  std::string start;  // the plan's first day
  Date day;
};

// Why a goal has no value.
enum class Obstacle {
  Source,      // it could not be read, or no read could be chosen
  Owner,       // the bot could not be loaded
  Connection,  // the owner's model could not be asked
  Unverified,  // the source does not bear the answer out
};

constexpr auto enum_names(Obstacle) {
  using enum Obstacle;
  return names<Obstacle>(
      {{Source, "source"}, {Owner, "owner"}, {Connection, "connection"}, {Unverified, "unverified"}});
}

using KpiOutcome = Result<Measurement, Obstacle>;

// All of these outlive every observation.
struct MetricContext {
  Announcements& announcements;
  ChatStore& chat;
  Contributors& contributors;
  Engagements& engagements;
  McpState& mcp;
  std::filesystem::path data_folder;
};

// Blocks for at most two model requests and one tool call. The outcome means nothing once `stop` is
// requested.
KpiOutcome observe_kpi(const MetricContext& context, const DueGoal& due, std::stop_token stop);

// The structured content of an MCP tool's result, or else its text parts.
Result<SourceText, Obstacle> parse_mcp_tool_result(std::string label, const json::Value& result);

}  // namespace tavix::announcements

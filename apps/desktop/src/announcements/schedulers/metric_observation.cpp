/*
 * Finds the current value of one goal, or the obstacle that prevents it. observe_kpi counts the
 * plan's own tasks when the goal names one of the two task sources; otherwise it sets up an
 * Observer for the goal's owner. The Observer first obtains a text, from a report file or from a
 * read-only MCP tool that the owner picks. It then asks the owner to point at figures in it, and
 * evaluate_extraction checks the answer against that same text. A step that yields nothing usable
 * ends the observation with an Obstacle, which tells the monitor when to try again.
 */
#include "announcements/schedulers/metric_observation.h"

#include <tavix/base/text.h>

#include "announcements/coordination/review_report.h"
#include "announcements/plan/answer_text.h"
#include "announcements/schedulers/prompts.h"
#include "host_tools/host_workspace.h"
#include "mcp_state/mcp_state.h"

namespace tavix::announcements {
namespace {

constexpr std::size_t max_source_bytes = 64000;

// Swaps the error for an obstacle, so that TRY can return it from functions whose error type is
// Obstacle. The original message is dropped.
template <typename T>
Result<T, Obstacle> failing_as(Obstacle obstacle, Result<T> result) {
  return std::move(result).map_error([&](const Error&) { return obstacle; });
}

KpiOutcome count_team_tasks(Announcements& announcements, const DueGoal& due, TaskState state) {
  // The team is the one that the goal's owner has in this plan. If the owner has none there, the
  // comparison with NULL matches no row and the count is 0.
  const auto count = TRY(failing_as(
      Obstacle::Source,
      announcements.database().query_one<std::int64_t>(
          "SELECT count(*) FROM announcement_tasks t "
          "JOIN announcement_recipients r ON r.announcement_id = t.announcement_id AND r.bot_id = t.owner_id "
          "WHERE t.announcement_id = ?1 AND t.state = ?2 "
          "AND r.team_id = (SELECT team_id FROM announcement_recipients WHERE announcement_id = ?1 AND "
          "bot_id = ?3)",
          due.plan_id, state, due.goal.owner_id)));
  return Measurement{std::to_string(count),
                     fmt::format("Team Kanban · {} · {} = {}", format_date(due.day), name_of(state), count)};
}

struct CatalogEntry {
  std::string server_id;
  mcp::McpTool tool;
};

// The owner's choice from the catalog.
struct Query {
  std::size_t index = 0;
  json::Object arguments;

  static constexpr bool deny_unknown_fields = true;
  static constexpr auto fields = json::fields("index", &Query::index, "arguments", &Query::arguments);
};

std::vector<CatalogEntry> read_only_tools(const McpState& mcp) {
  std::vector<CatalogEntry> catalog;
  for (const auto& server_id : mcp.connected_servers()) {
    // A server whose tool list cannot be had adds no tools and does not spoil the rest of the
    // catalog.
    for (auto& tool : mcp.tools(server_id).value_or(std::vector<mcp::McpTool>())) {
      if (tool.is_read_only()) catalog.push_back({server_id, std::move(tool)});
    }
  }
  return catalog;
}

json::Array build_catalog_json(const std::vector<CatalogEntry>& catalog) {
  json::Array entries;
  for (const auto& [server_id, tool] : catalog) {
    // The size is read before the entry is added, so the indices run 0, 1, 2 in catalog order, and
    // query_catalog can apply the chosen index to the same vector.
    entries.push_back(json::Object{{"index", entries.size()},
                                   {"server", server_id},
                                   {"tool", tool.name},
                                   {"description", tool.description},
                                   {"schema", tool.input_schema}});
  }
  return entries;
}

// A goal's owner reading its source.
class Observer {
 public:
  Observer(const MetricContext& context, const DueGoal& due, const Bot& owner, std::stop_token stop)
      : context_(context), due_(due), owner_(owner), stop_(std::move(stop)) {}

  KpiOutcome measure() const {
    const auto source = TRY(read_source(text::trim(due_.goal.source)));
    // A text over the limit is refused, not cut: a cut through 320 could leave 32 at the end,
    // which is_whole_token would accept.
    if (!is_filled(source.text, max_source_bytes)) return std::unexpected(Obstacle::Unverified);
    const auto answer = TRY(ask("kpi_observation", {{"observations", source.text}}));
    auto measurement = evaluate_extraction(answer, source);
    if (!measurement) return std::unexpected(Obstacle::Unverified);
    return std::move(*measurement);
  }

 private:
  Result<SourceText, Obstacle> read_source(std::string_view source) const {
    if (source.starts_with("file:") || source.starts_with('/')) return read_report(source);
    // A web page would have to come from the user's browser, to which there is no bridge.
    if (source.starts_with("https://")) return std::unexpected(Obstacle::Source);
    // Other wordings are not looked up by name: the owner sees the goal through ask and picks a
    // tool for it.
    return query_catalog();
  }

  Result<SourceText, Obstacle> read_report(std::string_view source) const {
    const auto computer = owner_.sandbox.provider;
    // The report is read from folders on the host, so an owner on another kind of computer has no
    // source here.
    if (computer != ComputerKind::Unset && computer != ComputerKind::Host)
      return std::unexpected(Obstacle::Source);
    const auto owner_id = TRY(failing_as(Obstacle::Source, Uuid::parse(owner_.id)));
    const auto workspace = host_tools::workspace_folder(context_.data_folder, owner_id);
    std::vector<core::SandboxGrant> grants;
    for (const auto& grant : owner_.sandbox.grants) grants.push_back({.path = grant.path, .writable = false});
    auto report = TRY(failing_as(Obstacle::Source,
                                 host_tools::read_file_metric_source(workspace, std::move(grants), source)));
    return SourceText{std::string(source), std::move(report)};
  }

  Result<SourceText, Obstacle> query_catalog() const {
    const auto catalog = read_only_tools(context_.mcp);
    if (catalog.empty()) return std::unexpected(Obstacle::Source);
    const auto answer = TRY(ask("read_selection", {{"catalog", build_catalog_json(catalog)}}));
    const auto query = json::read<Query>(strip_json_fence(answer));
    // The index comes from the answer and is checked before use: with 3 tools, 0 to 2 pass.
    // Obstacle::Source also lets the monitor try again as soon as another server connects, without
    // the hour's wait.
    if (!query || query->index >= catalog.size()) return std::unexpected(Obstacle::Source);

    const auto& [server_id, tool] = catalog[query->index];
    const auto result =
        TRY(failing_as(Obstacle::Source,
                       context_.mcp.call_tool(server_id, tool.name, query->arguments, ToolAccess::ReadOnly)));
    return parse_mcp_tool_result(fmt::format("{} · {}", server_id, tool.name), result);
  }

  Result<std::string, Obstacle> ask(std::string_view prompt, json::Object request) const {
    // The start is the approval day or, where there is none, the plan's metrics_since.
    request["context"] = json::Object{
        {"approvedOn", due_.start}, {"goal", json::to_value(due_.goal)}, {"today", format_date(due_.day)}};
    const auto message = json::Value(std::move(request)).dump();
    auto outcome = context_.contributors.request_contribution(
        participant_of(context_.chat, owner_), {scheduler_prompt(prompt), message, /*scheduled=*/true},
        stop_);
    if (!outcome || !outcome->contributed()) return std::unexpected(Obstacle::Connection);
    return std::move(outcome->text);
  }

  const MetricContext& context_;
  const DueGoal& due_;
  const Bot& owner_;
  std::stop_token stop_;
};

}  // namespace

KpiOutcome observe_kpi(const MetricContext& context, const DueGoal& due, std::stop_token stop) {
  const auto& source = due.goal.source;
  // The task counts come first because they need neither the owner's connection nor an answer from
  // it.
  if (source == completed_tasks_source) return count_team_tasks(context.announcements, due, TaskState::Ready);
  if (source == blocked_tasks_source) return count_team_tasks(context.announcements, due, TaskState::Blocked);

  const auto owner = TRY(failing_as(Obstacle::Owner, context.chat.bots().get_bot(due.goal.owner_id)));
  TRY(failing_as(Obstacle::Connection, check_scheduled_connection(context.chat, owner.id)));
  return Observer(context, due, owner, std::move(stop)).measure();
}

Result<SourceText, Obstacle> parse_mcp_tool_result(std::string label, const json::Value& result) {
  if (result["isError"] == true) return std::unexpected(Obstacle::Source);
  std::vector<std::string_view> parts;
  for (const auto& part : result["content"].elements()) {
    if (part["type"] == "text" && part["text"].is_string()) parts.push_back(*part["text"].as_string());
  }
  const auto& structured = result["structuredContent"];
  // Structured content takes the place of the text parts. The line break keeps parts from merging:
  // "32" and "4 returns" would otherwise read "324 returns", where 32 is no whole token.
  auto content = structured.is_null() ? text::join(parts, "\n") : structured.dump();
  if (text::is_blank(content)) return std::unexpected(Obstacle::Unverified);
  return SourceText{std::move(label), std::move(content)};
}

}  // namespace tavix::announcements

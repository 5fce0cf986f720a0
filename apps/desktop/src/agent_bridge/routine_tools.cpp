#include "agent_bridge/routine_tools.h"

#include <limits>

#include <tavix/base/text.h>

#include "chat_store/routines.h"

namespace tavix::agent_bridge {
namespace {

constexpr std::int32_t min_interval_seconds = 60;
constexpr std::int32_t max_interval_seconds = std::numeric_limits<std::int32_t>::max();

Result<std::string> trimmed_text(const json::Value& arguments, std::string_view key) {
  const auto value = text::trim(arguments[key].as_string().value_or(""));
  if (value.empty()) return fail("routine.create requires a {}", key);
  return std::string(value);
}

Result<std::int32_t> read_interval(const json::Value& arguments) {
  const auto seconds = arguments["interval_seconds"].as_int();
  if (!seconds) return fail("routine.create requires interval_seconds");
  if (*seconds < min_interval_seconds) {
    return fail("interval_seconds must be at least {}; routines are for recurring work, not loops",
                min_interval_seconds);
  }
  if (*seconds > max_interval_seconds)
    return fail("interval_seconds must be at most {}", max_interval_seconds);
  return static_cast<std::int32_t>(*seconds);
}

json::Value summary_of(const Routine& routine) {
  return json::Object{{"id", routine.id},
                      {"name", routine.name},
                      {"interval_seconds", routine.interval_seconds},
                      {"next_run_at", routine.next_run_at}};
}

Result<json::Value> create_routine(ChatStore& store, const std::string& bot_id,
                                   const json::Value& arguments) {
  NewRoutine routine{.bot_id = bot_id};
  routine.name = TRY(trimmed_text(arguments, "name"));
  routine.prompt = TRY(trimmed_text(arguments, "prompt"));
  routine.interval_seconds = TRY(read_interval(arguments));
  return summary_of(TRY(store.routines().create_routine(std::move(routine))));
}

Result<json::Value> list_routines(ChatStore& store, const std::string& bot_id) {
  const auto routines = TRY(store.routines().list_routines());
  json::Array entries;
  for (const auto& routine : routines) {
    if (routine.bot_id != bot_id) continue;
    auto& entry = entries.emplace_back(summary_of(routine));
    entry.set("prompt", routine.prompt);
    entry.set("enabled", routine.enabled);
  }
  return json::Value(json::Object{{"routines", std::move(entries)}});
}

}  // namespace

Result<json::Value> run_routine_tool(ChatStore& store, const std::string& bot_id,
                                     const core::ToolCall& call) {
  return call.name == "routine.create" ? create_routine(store, bot_id, call.arguments)
                                       : list_routines(store, bot_id);
}

}  // namespace tavix::agent_bridge

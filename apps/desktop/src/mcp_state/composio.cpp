/*
 * Manages the Composio server as one saved MCP server with a fixed id, and works out from stored
 * tool calls which apps were used. Connecting checks the key, stores it, then saves and connects
 * the server with the key as a header; disconnecting undoes those steps. Both announce the new
 * state at the end, so an early failure announces nothing.
 */
#include "mcp_state/composio.h"

#include <set>

#include <tavix/base/text.h>

#include "chat_store/messages.h"
#include "chat_store/settings.h"

namespace tavix {
namespace {

// The same id names the saved server, the live connection and the `serverId` in stored calls, so
// all three must agree.
constexpr const char* server_id = "composio";
constexpr std::size_t min_key_size = 8;
constexpr auto connect_patience = 5s;
constexpr int recent_tool_calls = 300;

// A tool is called APP_ACTION; those of COMPOSIO belong to no app.
std::optional<std::string_view> app_of_tool(std::string_view name) {
  const auto halves = text::split_once(name, "_");
  if (!halves) return std::nullopt;
  const auto [app, action] = *halves;
  // "ABC_SEND" gives ABC. "A_SEND" has too short an app, "abc_send" is in lower case, and "ABC_"
  // has no action, so none of these counts as a tool.
  const bool is_tool = app.size() >= 2 &&
                       text::trim_start(app, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789").empty() &&
                       !action.empty() && action.front() >= 'A' && action.front() <= 'Z';
  return is_tool && app != "COMPOSIO" ? std::optional(app) : std::nullopt;
}

// Looks at every string at any depth, because tool names may sit in nested lists and objects. The
// keys of objects are not examined.
void collect_tool_apps(const json::Value& value, std::set<std::string>& apps) {
  if (const auto app = app_of_tool(value.as_string().value_or(""))) apps.insert(text::to_ascii_lower(*app));
  for (const auto& element : value.elements()) collect_tool_apps(element, apps);
  for (const auto& [key, member] : value.members()) collect_tool_apps(member, apps);
}

}  // namespace

Composio::Composio(ComposioService service, ChatStore& store, McpState& state, SavedMcpServers& servers)
    : service_(std::move(service)), store_(store), state_(state), servers_(servers) {}

Result<McpServerView> Composio::connect(std::string_view key) {
  if (service_.endpoint.empty()) return fail("Composio is not configured in this build.");
  // The trimmed key is the one that is checked, stored and sent, so pasted spaces do no harm.
  key = text::trim(key);
  if (key.size() < min_key_size || !key.starts_with(service_.key_prefix))
    return fail("Composio consumer key must start with {}", service_.key_prefix);

  TRY(store_.settings().set_setting(setting::composio_key, key));
  const McpServerConfig server{
      .id = server_id, .url = service_.endpoint, .headers = {{"x-consumer-api-key", std::string(key)}}};
  auto view = TRY(servers_.save_and_connect(server, connect_patience));
  servers_.announce(server_id, view.connected);
  return view;
}

Result<bool> Composio::disconnect() {
  // The live connection goes first, so that it is ended even if a write to the store then fails.
  state_.disconnect(server_id);
  TRY(store_.settings().set_setting(setting::composio_key, ""));
  const bool was_saved = TRY(store_.mcp_servers().delete_mcp_server(server_id));
  servers_.announce(server_id, false);
  return was_saved;
}

Result<std::vector<std::string>> Composio::apps() {
  return composio_apps_in(TRY(store_.messages().recent_tool_payloads(recent_tool_calls)));
}

std::vector<std::string> composio_apps_in(const std::vector<std::string>& payloads) {
  std::set<std::string> apps;
  for (const auto& payload : payloads) {
    // A payload that does not parse becomes an empty value, which matches no tool and is skipped.
    const auto call = json::parse(payload).value_or(json::Value());
    if (call["tool"].as_string() != "mcp.call_tool" || call["arguments"]["serverId"].as_string() != server_id)
      continue;
    // The outer arguments belong to `mcp.call_tool`, the inner ones to the tool that it calls.
    // With {"toolkits":["Abc"]} inside, the result holds "abc".
    const auto& passed_on = call["arguments"]["arguments"];
    // Toolkits are bare app names, which the APP_ACTION pattern would miss. The set then merges an
    // app found both ways.
    for (const auto& toolkit : passed_on["toolkits"].elements()) {
      if (const auto name = toolkit.as_string()) apps.insert(text::to_ascii_lower(*name));
    }
    collect_tool_apps(passed_on, apps);
  }
  return {apps.begin(), apps.end()};
}

}  // namespace tavix

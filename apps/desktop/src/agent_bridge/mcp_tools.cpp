#include "agent_bridge/mcp_tools.h"

#include "agent_bridge/tool_arguments.h"

namespace tavix::agent_bridge {
namespace {

// The one saved server that is connected when a model first asks for its tools.
constexpr std::string_view on_demand_server = "mirroir";

std::optional<json::Value> first_image(const json::Value& result) {
  for (const auto& part : result["content"].elements()) {
    if (part["type"].as_string() == "image" && part["data"].is_string() && part["mimeType"].is_string()) {
      return json::Object{{"mime", part["mimeType"]}, {"base64", part["data"]}};
    }
  }
  return std::nullopt;
}

Result<core::ToolResult> list_tools(McpServers& servers, const std::string& server_id,
                                    const std::stop_token& cancel) {
  if (server_id == on_demand_server) TRY(servers.connect_on_demand(server_id, cancel));
  auto tools = TRY(servers.list_tools(server_id));
  return core::ToolResult{true, json::Object{{"serverId", server_id}, {"tools", std::move(tools)}}};
}

Result<core::ToolResult> call_tool(McpServers& servers, const std::string& server_id,
                                   const core::ToolCall& call, const std::stop_token& cancel) {
  const auto tool = TRY(required_text(call, "tool"));
  const auto* const arguments = call.arguments.find("arguments");
  auto result = TRY(servers.call_tool(server_id, tool, arguments ? *arguments : json::Object(), cancel));
  if (result["isError"].as_bool() == true) return core::ToolResult{false, std::move(result)};

  if (auto image = first_image(result)) result.set("__image__", std::move(*image));
  return core::ToolResult{true, std::move(result)};
}

}  // namespace

Result<core::ToolResult> run_mcp_tool(McpServers& servers, const core::ToolCall& call,
                                      const std::stop_token& cancel) {
  const auto server_id = TRY(required_text(call, "serverId"));
  return call.name == "mcp.list_tools" ? list_tools(servers, server_id, cancel)
                                       : call_tool(servers, server_id, call, cancel);
}

}  // namespace tavix::agent_bridge

// mcp.list_tools and mcp.call_tool.
#pragma once

#include "agent_bridge/tool_plugs.h"

namespace tavix::agent_bridge {

// `cancel` abandons a call that is waiting for its server.
Result<core::ToolResult> run_mcp_tool(McpServers& servers, const core::ToolCall& call,
                                      const std::stop_token& cancel = {});

}  // namespace tavix::agent_bridge

// mcp.list_tools and mcp.call_tool.
#pragma once

#include "agent_bridge/tool_plugs.h"

namespace tavix::agent_bridge {

Result<core::ToolResult> run_mcp_tool(McpServers& servers, const core::ToolCall& call);

}  // namespace tavix::agent_bridge

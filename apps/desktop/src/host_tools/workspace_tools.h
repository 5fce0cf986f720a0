// The tools for files and commands, on whichever computer a turn has. Each blocks until that has answered.
// A path that the computer refuses gives the blocked result; any other failure is the tool's error.
#pragma once

#include <stop_token>
#include <string_view>

#include <tavix/core/conversation.h>
#include <tavix/core/sandbox.h>

namespace tavix::host_tools {

// What a model is told when its computer may not do what it asked for.
core::ToolResult blocked_result(std::string_view reason);

// computer.run; `stop` cuts the command short where the computer can.
Result<core::ToolResult> run_workspace_command(core::SandboxBackend& sandbox, const core::ToolCall& call,
                                               std::stop_token stop);
// filesystem.read_file, .write_file and .list_dir
Result<core::ToolResult> workspace_read_file(core::SandboxBackend& sandbox, const core::ToolCall& call);
Result<core::ToolResult> workspace_write_file(core::SandboxBackend& sandbox, const core::ToolCall& call);
Result<core::ToolResult> workspace_list_dir(core::SandboxBackend& sandbox, const core::ToolCall& call);

}  // namespace tavix::host_tools

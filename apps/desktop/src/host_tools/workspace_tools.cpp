#include "host_tools/workspace_tools.h"

namespace tavix::host_tools {
namespace {

using core::SandboxError;
using core::ToolResult;

Result<ToolResult> blocked_tool_result(const SandboxError& error) {
  using enum core::SandboxErrorKind;
  if (error.kind() == PathEscapesWorkspace || error.kind() == ReadOnlyGrant) {
    return blocked_result(error.message());
  }
  return fail(error);
}

Result<std::string_view> string_argument(const core::ToolCall& call, std::string_view key) {
  if (const auto value = call.arguments[key].as_string()) return *value;
  return fail(SandboxError::invalid_arguments(fmt::format("missing string argument: {}", key)));
}

}  // namespace

ToolResult blocked_result(std::string_view reason) {
  return {false, json::Object{{"blocked", true}, {"reason", reason}}};
}

Result<ToolResult> run_workspace_command(core::SandboxBackend& sandbox, const core::ToolCall& call,
                                         std::stop_token stop) {
  auto request = TRY(core::read_command_request(call.arguments));
  request.stop = std::move(stop);
  const auto result = sandbox.run_command(request);
  if (!result) return blocked_tool_result(result.error());
  return ToolResult{result->success, json::Object{{"exit_code", result->exit_code},
                                                  {"stdout", result->standard_output},
                                                  {"stderr", result->standard_error},
                                                  {"truncated", result->truncated}}};
}

Result<ToolResult> workspace_read_file(core::SandboxBackend& sandbox, const core::ToolCall& call) {
  const auto path = TRY(string_argument(call, "path"));
  const auto content = sandbox.read_file(path);
  if (!content) return blocked_tool_result(content.error());
  return ToolResult{true, json::Object{{"path", path}, {"content", *content}}};
}

Result<ToolResult> workspace_write_file(core::SandboxBackend& sandbox, const core::ToolCall& call) {
  const auto path = TRY(string_argument(call, "path"));
  const auto content = TRY(string_argument(call, "content"));
  const auto written = sandbox.write_file(path, content);
  if (!written) return blocked_tool_result(written.error());
  return ToolResult{true, json::Object{{"path", path}, {"bytes_written", *written}}};
}

Result<ToolResult> workspace_list_dir(core::SandboxBackend& sandbox, const core::ToolCall& call) {
  const auto path = call.arguments["path"].string_or(".");
  const auto entries = sandbox.list_dir(path);
  if (!entries) return blocked_tool_result(entries.error());
  return ToolResult{true, json::Object{{"path", path}, {"entries", *entries}}};
}

}  // namespace tavix::host_tools

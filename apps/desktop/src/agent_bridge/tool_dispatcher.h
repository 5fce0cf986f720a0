#pragma once

#include "agent_bridge/agent_turn.h"
#include "agent_bridge/tool_services.h"

namespace tavix::agent_bridge {

// The turn that a dispatcher serves. What it points to outlives the dispatcher.
struct DispatcherContext {
  Uuid agent_id;
  core::SandboxBackend& sandbox;
  // Null on the host.
  const IsolatedComputer* computer = nullptr;
  // Null outside a chat thread.
  const TurnContext* turn = nullptr;
  ActivitySink activity_sink = {};
  // Requested when the turn is cancelled or the program quits: ends what a tool waits for.
  std::stop_token cancel = {};
};

// Finds the handler of a tool call by its name and runs it on the calling thread. One is made for each turn.
class ToolDispatcher final : public core::ToolExecutor {
 public:
  ToolDispatcher(ToolServices services, DispatcherContext context)
      : services_(services), context_(std::move(context)), bot_id_(context_.agent_id.to_string()) {}

  Result<core::ToolResult, core::ExecutorError> execute(const core::ToolCall& call) override;

 private:
  using Outcome = Result<core::ToolResult>;

  Outcome dispatch_tool(const core::ToolCall& call) const;

  // A file's secrets are shown as stand-ins, and a write puts them back where the file still holds them.
  Outcome read_file(const core::ToolCall& call) const;
  Outcome write_file(const core::ToolCall& call) const;
  Outcome run_team_tool(const core::ToolCall& call) const;
  Outcome plan_with_team(const core::ToolCall& call) const;
  Outcome run_company_tool(const core::ToolCall& call) const;
  Outcome run_routine_job(const core::ToolCall& call) const;
  Outcome remember(const core::ToolCall& call) const;
  Outcome recall(const core::ToolCall& call) const;
  Outcome control_computer(const core::ToolCall& call) const;
  // Only a turn on the host is offered the browser tools.
  Outcome refuse_browser() const;

  const ToolServices services_;
  const DispatcherContext context_;
  const std::string bot_id_;
};

}  // namespace tavix::agent_bridge

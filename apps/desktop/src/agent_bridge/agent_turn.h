// One run of the agent with the application's tools: what its caller supplies and gets back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <variant>
#include <vector>

#include <tavix/core/executor.h>
#include <tavix/core/runtime_records.h>
#include <tavix/core/sandbox.h>
#include <tavix/core/workspace_files.h>

namespace tavix::core {
class ComputerBackend;
}

namespace tavix::agent_bridge {

// Told of every tool call that has run. An empty one means that nobody listens.
using ActivitySink = std::function<void(const core::ToolCall&, const core::ToolResult&)>;

// A cloud sandbox or a local VM. Whoever started it also pauses or releases it after the run.
struct IsolatedComputer {
  std::shared_ptr<core::SandboxBackend> sandbox;
  std::shared_ptr<core::ComputerBackend> desktop;
  // A VM on this machine, whose desktop has a browser of its own.
  bool local_vm = false;
};

// Any chat turn that is neither of the two below.
struct StandardContext {};

// The lead of an installed team, who may hand the person's message on to that team.
struct LeadContext {
  std::string bot_id;
  std::string message_id;
  std::string message;
};

// A task of an approved plan.
struct MissionContext {
  std::shared_ptr<core::CheckpointStore> checkpoints;
  bool text_only = false;
};

using TurnContext = std::variant<StandardContext, LeadContext, MissionContext>;

struct AgentTurnInput {
  core::ModelClient& model_client;
  // Already holds the task.
  core::AgentRuntime& runtime;
  core::ApprovalGate& approval_gate;
  core::ExecutionTask task;

  std::filesystem::path workspace_root;
  std::vector<core::SandboxGrant> grants = {};
  // Absent for the host.
  std::optional<IsolatedComputer> computer = {};
  // Absent outside a chat thread, where there are no team tools either.
  std::optional<TurnContext> context = {};

  std::vector<core::ModelMessage> history = {};
  // Absent for a plain message made of the task's instruction.
  std::optional<core::ModelMessage> user_message = {};
  bool auto_remember = false;

  core::DeltaSink delta_sink = {};
  ActivitySink activity_sink = {};
  // It must also be requested when the program quits. Give the gate and the checkpoints this very token: one
  // that is only linked to it may wake them first, and their refusal would then pass for the person's.
  std::stop_token cancel = {};
};

class AgentTurnRunner {
 public:
  virtual ~AgentTurnRunner() = default;

  // Blocks for the whole run. Safe on any number of threads at once.
  virtual Result<core::ExecutionResult> run_agent_turn(AgentTurnInput input) = 0;
};

}  // namespace tavix::agent_bridge

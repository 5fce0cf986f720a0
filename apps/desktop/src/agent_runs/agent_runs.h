#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <tavix/base/known_secrets.h>
#include <tavix/base/workers.h>
#include <tavix/core/events.h>
#include <tavix/model_openai/transport.h>

#include "agent_bridge/agent_turn.h"
#include "agent_runs/agent_state_file.h"
#include "approval/approval_broker.h"
#include "ipc/event_bus.h"
#include "updates/update_gate.h"

namespace tavix::agent_runs {

// Each step of a run that start_agent_with_events() began.
inline const ipc::Event<core::Event> runtime_event{"tavix://runtime-event"};

struct AgentTaskResult {
  std::string task_id;
  // These three once the run has ended.
  std::optional<std::string> content;
  std::optional<std::uint64_t> tool_calls;
  std::optional<bool> completed;

  static constexpr auto fields =
      json::fields("taskId", &AgentTaskResult::task_id,                                //
                   "content", json::omitted_if_empty(&AgentTaskResult::content),       //
                   "toolCalls", json::omitted_if_empty(&AgentTaskResult::tool_calls),  //
                   "completed", json::omitted_if_empty(&AgentTaskResult::completed));
};

// Runs single tasks outside any chat: each with a fresh agent in an empty workspace on the host, and with the
// model connection that the environment names. The application owns one; it is safe on any thread.
class AgentRuns {
 public:
  struct Services {
    agent_bridge::AgentTurnRunner& runner;
    approval::ApprovalBroker& approvals;
    AgentStateFile& state_file;
    const updates::UpdateGate& update_gate;
    ipc::EventBus& events;
    Clock& clock;
    Workers& workers;
    model_openai::Transport transport;
    std::string default_model_base_url;
    std::filesystem::path data_folder;
    // Learns the key of the environment, and is taken out of every reply.
    KnownSecrets& secrets;
  };

  explicit AgentRuns(Services services) : services_(std::move(services)) {}

  // Blocks until the task has ended. No tool asks for consent.
  Result<AgentTaskResult> execute(core::AgentExecutionRequest request);
  // Answers at once. The run reports through "tavix://runtime-event", ends with TaskCompleted or TaskFailed,
  // and asks before every tool that requires approval.
  Result<AgentTaskResult> start_agent_with_events(core::AgentExecutionRequest request);

 private:
  struct Run;

  Result<std::unique_ptr<Run>> prepare(core::AgentExecutionRequest request) const;
  Result<core::ExecutionResult> carry_out(Run& run, core::ApprovalGate& gate) const;
  void carry_out_in_background(Run& run) const;

  const Services services_;
};

}  // namespace tavix::agent_runs

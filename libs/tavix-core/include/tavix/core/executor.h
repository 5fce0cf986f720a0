#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include <tavix/core/executor_hooks.h>
#include <tavix/core/model_client.h>

namespace tavix::core {

class AgentRuntime;
class MemoryBackend;

struct ExecutionTask {
  // Must already be in the runtime.
  Uuid task_id;
  // Whose memories are recalled.
  Uuid agent_id;
  std::string model;
  std::string instruction;
  std::optional<std::string> system_prompt;
  std::optional<float> temperature;
  std::optional<std::uint32_t> max_tokens;
};

struct ExecutionResult {
  // The model's final answer.
  std::string content;
  // Every call that this run took up, whatever came of it.
  std::uint64_t tool_calls = 0;
  TokenUsage usage;
  bool completed = true;
};

// Runs one task to its end: asks the model, runs the tools that it calls one by one, and asks again until
// it answers without a call. There is no limit on steps.
//
// A run blocks the calling thread and leaves nothing behind in the executor. Whatever is given by
// reference must outlive the executor.
class AgentExecutor {
 public:
  AgentExecutor(AgentRuntime& runtime, ModelClient& model, const ToolRegistry& tools,
                ToolExecutor& tool_executor, ApprovalGate& approval);

  // The earlier conversation, which comes between the system prompt and the new message.
  AgentExecutor& with_history(std::vector<ModelMessage> history);
  AgentExecutor& with_checkpoint_store(CheckpointStore& store);
  AgentExecutor& with_memory(MemoryBackend& memory);
  AgentExecutor& with_delta_sink(DeltaSink sink);
  // Takes effect between steps; a model call or a tool call in progress is not interrupted.
  AgentExecutor& with_cancel_flag(std::stop_token cancel);

  // The task becomes Completed with the answer and Failed when consent is not given. After any other
  // ending its status stays as it was, for the caller to record.
  Result<ExecutionResult, ExecutorError> execute(const ExecutionTask& task) const;
  // With a message that may carry images and media, in place of the bare instruction.
  Result<ExecutionResult, ExecutorError> execute_message(const ExecutionTask& task,
                                                         ModelMessage user_message) const;

 private:
  class Run;

  AgentRuntime& runtime_;
  ModelClient& model_;
  const ToolRegistry& tools_;
  ToolExecutor& tool_executor_;
  ApprovalGate& approval_;
  std::vector<ModelMessage> history_;
  CheckpointStore* checkpoint_ = nullptr;
  MemoryBackend* memory_ = nullptr;
  DeltaSink delta_sink_;
  std::stop_token cancel_;
};

struct SkillSummary {
  std::string name;
  std::string description;
};

// The system prompt with a list of the skills that the model may load; unchanged when there are none.
std::optional<std::string> append_skills_section(std::optional<std::string> system_prompt,
                                                 std::span<const SkillSummary> skills);

}  // namespace tavix::core

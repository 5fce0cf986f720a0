#include <ranges>
#include <utility>

#include <tavix/base/text.h>
#include <tavix/core/concealing_model.h>
#include <tavix/core/executor.h>
#include <tavix/core/memory.h>
#include <tavix/core/runtime.h>

#include "tool_answer.h"

namespace tavix::core {
namespace {

constexpr std::size_t recalled_memories = 5;

template <typename T = void>
using Step = Result<T, ExecutorError>;

}  // namespace

// The state of one run. The conversation lives inside the one request that every model call is given, so
// that its texts and images are not copied from step to step.
class AgentExecutor::Run {
 public:
  Run(const AgentExecutor& executor, const ExecutionTask& task)
      : executor_(executor),
        task_(task),
        store_(executor.checkpoint_),
        request_{.model = task.model,
                 .tools = {executor.tools_.specs().begin(), executor.tools_.specs().end()},
                 .temperature = task.temperature,
                 .max_tokens = task.max_tokens} {}

  Step<ExecutionResult> run(ModelMessage user_message) {
    TRY(set_status(TaskStatus::Running));
    TRY(open_conversation(std::move(user_message)));
    bool is_saved = TRY(resume());
    while (true) {
      TRY(check_cancel());
      if (store_ && !std::exchange(is_saved, false)) TRY(store_->save(conversation(), pending_));
      if (!pending_.empty()) {
        TRY(answer_next_call());
        continue;
      }
      auto reply = TRY(ask_model());
      if (reply.tool_calls.empty()) return finish(std::move(reply.content));
      // The conversation, which goes back to the model and into a checkpoint, keeps the copies that may be
      // shown; the calls themselves run as the model wrote them.
      std::vector<ToolCall> shown;
      shown.reserve(reply.tool_calls.size());
      for (const auto& call : reply.tool_calls) shown.push_back(executor_.model_.shown_call(call));
      pending_ = std::move(reply.tool_calls);
      conversation().push_back(ModelMessage::assistant(std::move(reply.content), std::move(shown)));
    }
  }

 private:
  std::vector<ModelMessage>& conversation() { return request_.messages; }

  Step<> check_cancel() const {
    if (executor_.cancel_.stop_requested()) return fail(ExecutorError::cancelled());
    return {};
  }

  Step<> set_status(TaskStatus status) {
    return executor_.runtime_.set_task_status(task_.task_id, status).map_error([](const Error& error) {
      return ExecutorError::runtime(error.message());
    });
  }

  Step<> open_conversation(ModelMessage user_message) {
    auto& messages = conversation();
    if (task_.system_prompt) messages.push_back(ModelMessage::system(*task_.system_prompt));
    messages.insert(messages.end(), executor_.history_.begin(), executor_.history_.end());
    if (executor_.memory_) {
      const auto records = executor_.memory_->recall(
          {.query = task_.instruction, .agent_id = task_.agent_id, .limit = recalled_memories});
      if (!records) return fail(ExecutorError::tool(records.error().message()));
      for (const auto& record : *records) {
        messages.push_back(ModelMessage::system("Relevant memory: " + record.content));
      }
    }
    messages.push_back(std::move(user_message));
    return {};
  }

  // True when a checkpoint has taken the place of the fresh conversation.
  Step<bool> resume() {
    if (!store_) return false;
    auto checkpoint = TRY(store_->load());
    if (!checkpoint) return false;
    conversation() = std::move(checkpoint->first);
    pending_ = std::move(checkpoint->second);
    return true;
  }

  Step<ModelResponse> ask_model() {
    const auto lasting_messages = conversation().size();
    add_messages_for_one_request();
    auto reply = executor_.model_.complete_streaming(request_, [this](std::string_view fragment) {
      if (executor_.delta_sink_) executor_.delta_sink_(fragment);
    });
    conversation().resize(lasting_messages);

    TRY(check_cancel());
    if (!reply) return fail(ExecutorError::model(reply.error().message()));
    if (reply->usage) result_.usage += *reply->usage;
    return std::move(*reply);
  }

  void add_messages_for_one_request() {
    if (auto injected = store_ ? store_->injected_message() : std::nullopt) {
      conversation().push_back(std::move(*injected));
    }
    if (auto capture = std::exchange(capture_, std::nullopt)) {
      conversation().push_back(ModelMessage::user("Latest screen capture is attached."));
      conversation().back().images.push_back(std::move(*capture));
    }
  }

  // The copy of the next waiting call that the conversation holds. The latest assistant message ends with
  // the copies of the calls that wait, in their order, even in a checkpoint saved before the program learned
  // more secrets.
  ToolCall shown_pending(const ToolCall& call) {
    for (const auto& message : std::views::reverse(conversation())) {
      if (message.role != Role::Assistant) continue;
      const auto& calls = message.tool_calls;
      if (calls.size() > pending_.size()) return calls[calls.size() - pending_.size() - 1];
      break;
    }
    return executor_.model_.shown_call(call);
  }

  Step<> answer_next_call() {
    const ToolCall call = std::move(pending_.front());
    pending_.erase(pending_.begin());
    const ToolCall shown = shown_pending(call);
    TRY(check_cancel());
    ++result_.tool_calls;

    const auto spec = executor_.tools_.get(call.name);
    if (!spec) {
      conversation().push_back(ModelMessage::tool(
          shown.id, missing_tool_answer(fmt::format("tool not found: {}", shown.name), executor_.tools_)));
      return {};
    }
    TRY(obtain_consent(call, shown, **spec));
    auto answer = answer_from_output(TRY(carry_out(call, **spec)));
    if (answer.capture) capture_ = std::move(answer.capture);
    conversation().push_back(ModelMessage::tool(shown.id, std::move(answer.text)));
    return {};
  }

  // The person consents to the copy that they are shown, and what they approve runs as the model wrote it:
  // the question names the values that go out as they are where the copy shows their stand-ins.
  Step<> obtain_consent(const ToolCall& call, const ToolCall& shown, const ToolSpec& spec) {
    if (!spec.requires_approval || !executor_.approval_.needs_approval(shown, spec)) return {};

    TRY(set_status(TaskStatus::WaitingApproval));
    const auto notice = sent_hidden_notice(executor_.model_.hidden_in(call));
    const auto decision = notice.empty()
                              ? executor_.approval_.request(task_.task_id, shown, spec)
                              : executor_.approval_.request_sending(task_.task_id, shown, spec, notice);
    TRY(check_cancel());
    if (!decision) {
      // The approval's failure is what the task ends with; a status that cannot be stored changes nothing of
      // it.
      set_status(TaskStatus::Failed).ignore();
      return fail(decision.error());
    }
    if (*decision == ApprovalDecision::Reject) {
      TRY(set_status(TaskStatus::Failed));
      return fail(ExecutorError::approval_rejected(shown.name));
    }
    return set_status(TaskStatus::Running);
  }

  // The call's output. A failure of the tool itself is an output too, for the model to deal with.
  Step<json::Value> carry_out(const ToolCall& call, const ToolSpec& spec) {
    TRY(check_cancel());
    std::optional<ToolResult> ready;
    if (store_) ready = TRY(store_->before_tool(call, spec));
    TRY(check_cancel());
    if (ready) return std::move(ready->output);

    auto result = executor_.tool_executor_.execute(call);
    // What a tool cut short gives is no answer, neither for the model nor for a checkpoint.
    TRY(check_cancel());
    if (result) return std::move(result->output);
    // Saved in a checkpoint, this would count as the call's answer when the run is resumed.
    if (result.error().kind() == ExecutorErrorKind::Cancelled) return fail(result.error());
    return json::Value(json::Object{{"error", result.error().message()}});
  }

  Step<ExecutionResult> finish(std::string answer) {
    if (store_) TRY(store_->finish(answer));
    TRY(set_status(TaskStatus::Completed));
    result_.content = std::move(answer);
    return std::move(result_);
  }

  const AgentExecutor& executor_;
  const ExecutionTask& task_;
  CheckpointStore* const store_;
  ModelRequest request_;
  // The calls of the latest reply that have not been taken up.
  std::vector<ToolCall> pending_;
  // The latest image that a tool returned since the last request.
  std::optional<ImagePart> capture_;
  ExecutionResult result_;
};

AgentExecutor::AgentExecutor(AgentRuntime& runtime, ModelClient& model, const ToolRegistry& tools,
                             ToolExecutor& tool_executor, ApprovalGate& approval)
    : runtime_(runtime), model_(model), tools_(tools), tool_executor_(tool_executor), approval_(approval) {}

AgentExecutor& AgentExecutor::with_history(std::vector<ModelMessage> history) {
  history_ = std::move(history);
  return *this;
}

AgentExecutor& AgentExecutor::with_checkpoint_store(CheckpointStore& store) {
  checkpoint_ = &store;
  return *this;
}

AgentExecutor& AgentExecutor::with_memory(MemoryBackend& memory) {
  memory_ = &memory;
  return *this;
}

AgentExecutor& AgentExecutor::with_delta_sink(DeltaSink sink) {
  delta_sink_ = std::move(sink);
  return *this;
}

AgentExecutor& AgentExecutor::with_cancel_flag(std::stop_token cancel) {
  cancel_ = std::move(cancel);
  return *this;
}

Result<ExecutionResult, ExecutorError> AgentExecutor::execute(const ExecutionTask& task) const {
  return execute_message(task, ModelMessage::user(task.instruction));
}

Result<ExecutionResult, ExecutorError> AgentExecutor::execute_message(const ExecutionTask& task,
                                                                      ModelMessage user_message) const {
  return Run(*this, task).run(std::move(user_message));
}

std::optional<std::string> append_skills_section(std::optional<std::string> system_prompt,
                                                 std::span<const SkillSummary> skills) {
  if (skills.empty()) return system_prompt;

  std::string prompt;
  if (system_prompt && !text::is_blank(*system_prompt)) prompt = *system_prompt + "\n\n";
  prompt += "Available skills:\n";
  for (const auto& skill : skills) prompt += fmt::format("- {}: {}\n", skill.name, skill.description);
  prompt += "Load a skill's full instructions with skill.read(name) when it is relevant to the current task.";
  return prompt;
}

}  // namespace tavix::core

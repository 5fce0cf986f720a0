#include "chat/turn_body.h"

#include <algorithm>
#include <exception>

#include <tavix/base/wait.h>
#include <tavix/core/runtime.h>
#include <tavix/json/writer.h>

#include "approval/gates.h"
#include "chat/activity_recorder.h"
#include "chat/email_approval.h"
#include "chat/events.h"
#include "chat/turn_computer.h"

namespace tavix::chat {
namespace {

// A ChatDelta as written, cut around its text's quoted value, wherever the record writes that field.
struct TextSurroundings {
  std::string before;
  std::string after;
};

TextSurroundings text_surroundings(const std::string& thread_id) {
  // The two writings differ first at the empty text's closing quote, which the other has as "x".
  const auto empty = json::write(ChatDelta{.thread_id = thread_id});
  const auto filled = json::write(ChatDelta{.thread_id = thread_id, .text = "x"});
  const auto closing_quote =
      static_cast<std::size_t>(std::ranges::mismatch(empty, filled).in1 - empty.begin());
  return {.before = empty.substr(0, closing_quote - 1), .after = empty.substr(closing_quote + 1)};
}

// A mission's tools run the calls as the model wrote them; what they answer reaches the model with no secret
// that the program knows, as every other tool's answer does.
class ConcealedAnswers final : public core::ToolExecutor {
 public:
  ConcealedAnswers(core::ToolExecutor& tools, const KnownSecrets& secrets)
      : tools_(tools), secrets_(secrets) {}

  Result<core::ToolResult, core::ExecutorError> execute(const core::ToolCall& call) override {
    auto result = tools_.execute(call);
    if (result) result->output = secrets_.conceal_value(result->output);
    return result;
  }

 private:
  core::ToolExecutor& tools_;
  const KnownSecrets& secrets_;
};

class TurnBody {
 public:
  TurnBody(const TurnServices& services, const PreparedTurn& turn)
      : services_(services),
        turn_(turn),
        stop_(turn.running->cancel().get_token(), services.workers.stopping()),
        activity_(services.store, services.events, services.workers, turn.thread.id),
        runtime_(services.store.clock()),
        tool_gate_(make_tool_gate()),
        gate_(
            *tool_gate_, services.approvals, activity_, [this] { return approved_recipients(); },
            stop_.token()) {}

  Result<core::ExecutionResult> run() {
    const ModelUse use{
        .scheduled = turn_.request.scheduled, .cancel = turn_.running->cancel(), .abort = stop_.token()};
    const auto model = TRY(services_.models.open_model_client(turn_.connection, use));
    const auto task = TRY(create_task());
    auto result = turn_.is<EmailMission>() ? answer_mail(*model, task) : run_agent(*model, task);
    activity_.close();
    return result;
  }

 private:
  // Only the phone's turns ask before a risky tool.
  std::unique_ptr<core::ApprovalGate> make_tool_gate() const {
    if (!turn_.request.mobile_command_id) return std::make_unique<approval::AutoApproveGate>();
    return std::make_unique<approval::BrokerGate>(services_.approvals, stop_.token());
  }

  std::vector<std::string> approved_recipients() const {
    if (!turn_.request.scheduled) return {};
    return services_.plugs.mail.mail_recipients(turn_.bot.id).value_or(std::vector<std::string>());
  }

  Result<core::ExecutionTask> create_task() {
    const auto& prompt = turn_.request.content;
    runtime_.register_agent({.id = turn_.agent_id, .name = "desktop-agent"});
    const auto task_id =
        TRY(runtime_.create_task(core::Task::create(turn_.agent_id, prompt, services_.store.clock().now())));
    return core::ExecutionTask{.task_id = task_id,
                               .agent_id = turn_.agent_id,
                               .model = requested_model(turn_.connection.connection, turn_.model),
                               .instruction = prompt,
                               .system_prompt = turn_.instructions};
  }

  // Mail from outside gets no computer, no memory and no tool but the reply.
  Result<core::ExecutionResult> answer_mail(core::ModelClient& model, const core::ExecutionTask& task) {
    const auto mail = std::get<EmailMission>(turn_.request.kind).mail;
    // The reply runs as the model wrote it; its line is shown and stored.
    auto shown_activity = [&model, &secrets = services_.secrets, sink = activity_sink()](
                              const core::ToolCall& call, core::ToolResult result) {
      result.output = secrets.conceal_value(result.output);
      sink(model.shown_call(call), result);
    };
    const auto tools = TRY(services_.plugs.mail.email_mission_tools(
        turn_.bot.id, mail, std::move(shown_activity), stop_.token()));
    ConcealedAnswers answers(*tools.executor, services_.secrets);
    auto result = TRY(core::AgentExecutor(runtime_, model, tools.registry, answers, gate_)
                          .with_cancel_flag(stop_.token())
                          .with_delta_sink(delta_sink())
                          .execute(task));
    if (!result.completed) return fail("The email mission was interrupted.");
    return result;
  }

  Result<core::ExecutionResult> run_agent(core::ModelClient& model, const core::ExecutionTask& task) {
    const auto computer = TRY(start_computer(services_, turn_));
    return services_.runner.run_agent_turn({.model_client = model,
                                            .runtime = runtime_,
                                            .approval_gate = gate_,
                                            .task = task,
                                            .workspace_root = turn_.workspace,
                                            .grants = turn_.grants,
                                            .computer = computer.isolated,
                                            .context = context(),
                                            .history = turn_.history,
                                            .user_message = turn_.user_message,
                                            .auto_remember = turn_.auto_remember,
                                            .delta_sink = delta_sink(),
                                            .activity_sink = activity_sink(),
                                            .cancel = stop_.token()});
  }

  agent_bridge::TurnContext context() const {
    if (turn_.is<PlanMission>()) {
      return agent_bridge::MissionContext{
          services_.plugs.missions.checkpoint_store(turn_.thread.id, turn_.request.scheduled, stop_.token()),
          turn_.text_only};
    }
    if (turn_.leads_team)
      return agent_bridge::LeadContext{turn_.bot.id, turn_.message_id, turn_.request.content};
    return agent_bridge::StandardContext();
  }

  // A long reply has tens of thousands of deltas. Each payload is written as the ChatDelta record would be,
  // into one buffer: what comes before and after the text is the same every time.
  core::DeltaSink delta_sink() const {
    return [&events = services_.events, around = text_surroundings(turn_.thread.id),
            payload = std::string()](std::string_view text) mutable {
      payload.assign(around.before);
      json::append_string(payload, text);
      payload += around.after;
      events.emit_written(delta_event, payload);
    };
  }

  agent_bridge::ActivitySink activity_sink() {
    return [this](const core::ToolCall& call, const core::ToolResult& result) {
      activity_.record(tool_line(call, result));
    };
  }

  const TurnServices& services_;
  const PreparedTurn& turn_;
  LinkedStop stop_;
  ActivityRecorder activity_;
  core::AgentRuntime runtime_;
  std::unique_ptr<core::ApprovalGate> tool_gate_;
  EmailApprovalGate gate_;
};

}  // namespace

Result<core::ExecutionResult> run_turn(const TurnServices& services, const PreparedTurn& turn) try {
  return TurnBody(services, turn).run();
} catch (const std::exception& exception) {
  // Even a bug must end the turn with its final event.
  return fail("agent task panicked: {}", exception.what());
}

}  // namespace tavix::chat

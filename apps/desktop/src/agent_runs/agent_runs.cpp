/*
 * Carries a request from preparation to a recorded result. prepare() builds a Run that holds its
 * own runtime, task and workspace, and carry_out() connects the model, runs the turn and writes
 * the record. execute() does both on the calling thread with a gate that approves by itself, while
 * start_agent_with_events() posts the work and forwards the runtime's events from a second job.
 * The two paths differ in gate, thread and events, but share the rest.
 */
#include "agent_runs/agent_runs.h"

#include <tavix/base/log.h>
#include <tavix/core/concealing_model.h>
#include <tavix/core/runtime.h>
#include <tavix/model_openai/compatible_client.h>
#include <tavix/os/environment.h>

#include "approval/gates.h"
#include "host_tools/host_workspace.h"

namespace tavix::agent_runs {
namespace {

constexpr Log logger{"tavix_desktop"};

// Occupies a worker until receive() gives nothing, which a stop request can bring about.
void forward_runtime_events(core::EventReceiver& receiver, ipc::EventBus& events, std::stop_token stopping) {
  while (const auto received = receiver.receive(stopping)) events.emit(runtime_event, received->event);
}

}  // namespace

struct AgentRuns::Run {
  explicit Run(Clock& clock) : runtime(clock) {}

  bool has_ended() const {
    // Relies on prepare() having created the task: a Run is handed out only once its runtime holds
    // exactly one.
    const auto status = runtime.snapshot().tasks.at(0).status;
    return status == core::TaskStatus::Completed || status == core::TaskStatus::Failed;
  }

  // Holds this one agent and task.
  core::AgentRuntime runtime;
  // What the turn works from. It carries the same ids as the task in the runtime, so a status set
  // there concerns this task.
  core::ExecutionTask task;
  std::filesystem::path workspace;
};

Result<AgentTaskResult> AgentRuns::execute(core::AgentExecutionRequest request) {
  const auto run = TRY(prepare(std::move(request)));
  approval::AutoApproveGate gate;
  auto result = TRY(carry_out(*run, gate));
  return AgentTaskResult{run->task.task_id.to_string(), std::move(result.content), result.tool_calls,
                         result.completed};
}

Result<AgentTaskResult> AgentRuns::start_agent_with_events(core::AgentExecutionRequest request) {
  auto run = TRY(prepare(std::move(request)));
  // The id is copied out now because the run is moved into its job below.
  AgentTaskResult started{.task_id = run->task.task_id.to_string()};
  // Subscribing happens here, before the run is posted, so the receiver exists before the turn can
  // cause an event, whichever job starts first.
  services_.workers.post([this, receiver = run->runtime.subscribe()]() mutable {
    forward_runtime_events(receiver, services_.events, services_.workers.stopping());
  });
  // This job owns the run, which therefore lives until carry_out_in_background() has returned.
  services_.workers.post([this, run = std::move(run)] { carry_out_in_background(*run); });
  return started;
}

Result<std::unique_ptr<AgentRuns::Run>> AgentRuns::prepare(core::AgentExecutionRequest request) const {
  // Comes first so that a refusal leaves neither an agent nor a workspace behind.
  TRY(services_.update_gate.require_up_to_date());

  auto run = std::make_unique<Run>(services_.clock);
  const auto agent_id = run->runtime.register_agent({.id = Uuid::random(), .name = "desktop-agent"});
  run->workspace = TRY(host_tools::workspace_dir(services_.data_folder, agent_id));
  // Must precede the filling of run->task, which moves the prompt out of the request.
  const auto task_id =
      TRY(run->runtime.create_task(core::Task::create(agent_id, request.prompt, services_.clock.now())));
  run->task = {.task_id = task_id,
               .agent_id = agent_id,
               .model = std::move(request.model),
               .instruction = std::move(request.prompt),
               .system_prompt = std::move(request.system_prompt),
               .temperature = request.temperature,
               .max_tokens = request.max_tokens};
  return run;
}

Result<core::ExecutionResult> AgentRuns::carry_out(Run& run, core::ApprovalGate& gate) const {
  // A copy, because the services are const and the pointer to the secrets has to be set for this
  // run.
  auto transport = services_.transport;
  transport.secrets = &services_.secrets;
  auto plain = TRY(model_openai::CompatibleClient::from_env(transport, services_.default_model_base_url));
  // The key is learned before the turn sends anything, since the concealing client can only take
  // out of a reply what is already known.
  if (const auto key = os::environment_variable("TAVIX_MODEL_API_KEY")) services_.secrets.learn(*key);
  core::ConcealingModelClient client(std::make_unique<model_openai::CompatibleClient>(std::move(plain)),
                                     services_.secrets);
  agent_bridge::AgentTurnInput input{.model_client = client,
                                     .runtime = run.runtime,
                                     .approval_gate = gate,
                                     .task = run.task,
                                     .workspace_root = run.workspace,
                                     .auto_remember = true,
                                     .cancel = services_.workers.stopping()};
  // A turn that fails returns here and leaves no record. One that gave a result is recorded even
  // if it did not complete.
  auto result = TRY(services_.runner.run_agent_turn(std::move(input)));

  // The work is done, so its answer is not withheld for want of a record.
  const auto recorded = services_.state_file.record_agent_run(
      run.runtime.snapshot(),
      {run.task.task_id.to_string(), result.content, result.tool_calls, result.completed});
  if (!recorded) logger.warn("could not record an agent run: {}", recorded.error().message());
  return result;
}

void AgentRuns::carry_out_in_background(Run& run) const {
  const auto stopping = services_.workers.stopping();
  approval::AskEveryToolGate gate(services_.approvals, stopping);
  const auto result = carry_out(run, gate);
  // An error after a stop request is put down to the quit, so it is neither logged nor marked on
  // the task.
  if (result || stopping.stop_requested()) return;

  logger.warn("agent task {} failed: {}", run.task.task_id.to_string(), result.error().message());
  // A failure ahead of the turn, such as a model connection that cannot be set up, leaves the task
  // open, and this mark ends it. If the task has already ended, its status is kept.
  if (!run.has_ended()) {
    logger.warn_on_failure("could not mark the agent task failed",
                           run.runtime.set_task_status(run.task.task_id, core::TaskStatus::Failed));
  }
}

}  // namespace tavix::agent_runs

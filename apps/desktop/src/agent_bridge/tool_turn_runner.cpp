/*
 * Carries one agent turn from its input to its result. The sandbox, the prompt with its tools, and
 * the memory come first, and a failure in any of them ends the turn before the model is asked. The
 * executor then talks to the model and hands tool calls to the dispatcher, which works in the
 * chosen sandbox.
 */
#include "agent_bridge/tool_turn_runner.h"

#include <tavix/base/wait.h>
#include <tavix/base/workers.h>

#include "agent_bridge/tool_dispatcher.h"
#include "agent_bridge/turn_setup.h"
#include "host_tools/host_workspace.h"
#include "memory_store/memory_store.h"

namespace tavix::agent_bridge {

Result<core::ExecutionResult> ToolTurnRunner::run_agent_turn(AgentTurnInput input) {
  // What a tool waits for ends as soon as the turn is cancelled, or the program quits.
  const LinkedStop tools_stop(input.cancel, services_.workers.stopping());
  // Held here until the turn ends, since the dispatcher keeps only a reference to the sandbox.
  const auto sandbox = TRY(sandbox_of(input, tools_stop.token()));
  // Must read the input before the moves below take its sinks and history.
  auto setup = TRY(set_up_turn(services_, input, mail_domain_));
  TRY(services_.memory.load());

  auto& task = input.task;
  task.system_prompt = std::move(setup.system_prompt);
  ToolDispatcher dispatcher(services_, {.agent_id = task.agent_id,
                                        .sandbox = *sandbox,
                                        .computer = input.computer ? &*input.computer : nullptr,
                                        .turn = input.context ? &*input.context : nullptr,
                                        .activity_sink = std::move(input.activity_sink),
                                        .cancel = tools_stop.token()});

  core::AgentExecutor executor(input.runtime, input.model_client, setup.tools, dispatcher,
                               input.approval_gate);
  // The executor gets the turn's own cancel, not the linked stop; when the program quits, the
  // dispatcher reports the running tool call as cancelled.
  executor.with_history(std::move(input.history))
      .with_memory(services_.memory)
      .with_cancel_flag(input.cancel)
      .with_delta_sink(std::move(input.delta_sink));
  // A mission of a program that keeps no plans has no checkpoints.
  if (const auto* const mission = context_as<MissionContext>(input); mission && mission->checkpoints) {
    executor.with_checkpoint_store(*mission->checkpoints);
  }

  auto result = TRY(input.user_message ? executor.execute_message(task, std::move(*input.user_message))
                                       : executor.execute(task));
  // An incomplete result is not remembered. If storing fails, the turn fails too, although the
  // answer exists.
  if (input.auto_remember && result.completed) {
    auto summary = fmt::format("Task: {}\nResult: {}", task.instruction, result.content);
    TRY(services_.memory.remember(
        core::MemoryRecord::create(task.agent_id, std::move(summary), services_.clock.now())));
  }
  return result;
}

Result<std::shared_ptr<core::SandboxBackend>> ToolTurnRunner::sandbox_of(const AgentTurnInput& input,
                                                                         std::stop_token stop) const {
  // This sandbox was made beforehand, so `stop` reaches only a host sandbox.
  if (input.computer) return input.computer->sandbox;
  return host_tools::host_workspace_sandbox(input.workspace_root, input.grants, std::move(stop),
                                            services_.commands);
}

}  // namespace tavix::agent_bridge

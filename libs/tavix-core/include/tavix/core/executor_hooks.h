// What the owner of an AgentExecutor plugs into it. Every hook is called on the thread of the run.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <tavix/core/conversation.h>
#include <tavix/core/detailed_error.h>
#include <tavix/core/tools.h>

namespace tavix::core {

enum class ExecutorErrorKind { Runtime, Model, Tool, ApprovalRejected, Cancelled };

class ExecutorError : public DetailedError<ExecutorErrorKind> {
 public:
  static ExecutorError runtime(std::string detail);
  static ExecutorError model(std::string detail);
  static ExecutorError tool(std::string detail);
  static ExecutorError approval_rejected(std::string tool_name);
  static ExecutorError cancelled();

  using DetailedError::DetailedError;
};

class ToolExecutor {
 public:
  virtual ~ToolExecutor() = default;

  // A failure does not end the run: the model is told of it.
  virtual Result<ToolResult, ExecutorError> execute(const ToolCall& call) = 0;
};

enum class ApprovalDecision { Approve, Reject };

class ApprovalGate {
 public:
  virtual ~ApprovalGate() = default;

  // Asked only for tools with `requires_approval`.
  virtual bool needs_approval(const ToolCall& call, const ToolSpec& spec) = 0;
  // Blocks until the user has decided.
  virtual Result<ApprovalDecision, ExecutorError> request(Uuid task_id, const ToolCall& call,
                                                          const ToolSpec& spec) = 0;
  // The same for a call that sends values as they are where `call`, the copy that the person is shown, has
  // stand-ins: `notice` names them, for the question to say.
  virtual Result<ApprovalDecision, ExecutorError> request_sending(Uuid task_id, const ToolCall& call,
                                                                  const ToolSpec& spec,
                                                                  const std::string& /*notice*/) {
    return request(task_id, call, spec);
  }
};

// All that a run needs to go on where it stopped: the conversation, then the calls of the latest reply
// that have not been answered. Its JSON form is an array of the two.
using Checkpoint = std::pair<std::vector<ModelMessage>, std::vector<ToolCall>>;

// The JSON text of a Checkpoint, written without copying the conversation first.
std::string write_checkpoint(const std::vector<ModelMessage>& conversation,
                             const std::vector<ToolCall>& pending);

// Keeps the progress of one task and may steer its run. A failure ends the run with that error.
class CheckpointStore {
 public:
  virtual ~CheckpointStore() = default;

  virtual Result<std::optional<Checkpoint>, ExecutorError> load() = 0;
  // Called before every model call and every tool call; the call about to run is still in `pending`.
  virtual Result<void, ExecutorError> save(const std::vector<ModelMessage>& conversation,
                                           const std::vector<ToolCall>& pending) = 0;
  // Asked after any approval. A result stands in for the call, which then does not run.
  virtual Result<std::optional<ToolResult>, ExecutorError> before_tool(const ToolCall& call,
                                                                       const ToolSpec& spec) = 0;
  // A message for the next model request only.
  virtual std::optional<ModelMessage> injected_message() = 0;
  virtual Result<void, ExecutorError> finish(const std::string& answer) = 0;
};

}  // namespace tavix::core

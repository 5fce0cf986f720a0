#pragma once

#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include <tavix/core/executor_hooks.h>

namespace tavix::approval {
class ApprovalBroker;
}

namespace tavix::chat {

class ActivityRecorder;

// Asks the person before a turn sends any mail, whatever the turn's other gate would allow. The question
// and its end are lines of the thread. It belongs to one turn and is called on that turn's thread.
class EmailApprovalGate final : public core::ApprovalGate {
 public:
  // The addresses to which a new mail needs no consent.
  using Recipients = std::function<std::vector<std::string>()>;

  // `stop` ends an open question with a refusal.
  EmailApprovalGate(core::ApprovalGate& inner, approval::ApprovalBroker& broker, ActivityRecorder& activity,
                    Recipients approved_recipients, std::stop_token stop);

  bool needs_approval(const core::ToolCall& call, const core::ToolSpec& spec) override;
  Result<core::ApprovalDecision, core::ExecutorError> request(Uuid task_id, const core::ToolCall& call,
                                                              const core::ToolSpec& spec) override;
  Result<core::ApprovalDecision, core::ExecutorError> request_sending(Uuid task_id,
                                                                      const core::ToolCall& call,
                                                                      const core::ToolSpec& spec,
                                                                      const std::string& notice) override;

 private:
  bool goes_to_approved_recipient(const core::ToolCall& call) const;

  core::ApprovalGate& inner_;
  approval::ApprovalBroker& broker_;
  ActivityRecorder& activity_;
  Recipients approved_recipients_;
  std::stop_token stop_;
};

}  // namespace tavix::chat

// The consent policies that a run can be given. Each is made for one run.
#pragma once

#include "approval/approval_broker.h"

namespace tavix::approval {

// Whether a call is destructive, or does something that cannot be judged by its tool's name.
bool needs_approval(const core::ToolCall& call, const core::ToolSpec& spec);

// Asks nobody.
class AutoApproveGate final : public core::ApprovalGate {
 public:
  bool needs_approval(const core::ToolCall&, const core::ToolSpec&) override { return true; }
  Result<core::ApprovalDecision, core::ExecutorError> request(Uuid, const core::ToolCall&,
                                                              const core::ToolSpec&) override {
    return core::ApprovalDecision::Approve;
  }
};

// Asks about every tool that requires approval. `stop` ends an open question with a refusal.
class AskEveryToolGate : public core::ApprovalGate {
 public:
  AskEveryToolGate(ApprovalBroker& broker, std::stop_token stop) : broker_(broker), stop_(std::move(stop)) {}

  bool needs_approval(const core::ToolCall&, const core::ToolSpec&) override { return true; }
  Result<core::ApprovalDecision, core::ExecutorError> request(Uuid task_id, const core::ToolCall& call,
                                                              const core::ToolSpec& spec) override;
  Result<core::ApprovalDecision, core::ExecutorError> request_sending(Uuid task_id,
                                                                      const core::ToolCall& call,
                                                                      const core::ToolSpec& spec,
                                                                      const std::string& notice) override;

 private:
  ApprovalBroker& broker_;
  std::stop_token stop_;
};

// Asks only where approval::needs_approval() holds.
class BrokerGate final : public AskEveryToolGate {
 public:
  using AskEveryToolGate::AskEveryToolGate;

  bool needs_approval(const core::ToolCall& call, const core::ToolSpec& spec) override {
    return approval::needs_approval(call, spec);
  }
};

}  // namespace tavix::approval

/*
 * Puts a question to the person before a tool call sends mail, and leaves all other calls to the
 * inner gate. Mail to an approved recipient passes without a question; the rest waits for the
 * broker. The activity gets one line when the question is asked and another when it closes, joined
 * by the request id.
 */
#include "chat/email_approval.h"

#include <algorithm>

#include "approval/approval_broker.h"
#include "chat/activity_recorder.h"

namespace tavix::chat {
namespace {

bool sends_mail(const core::ToolCall& call) {
  return call.name == "mail.send" || call.name == "mail.reply";
}

ActivityLine question_line(const core::ToolCall& call, Uuid request_id, const std::string& notice) {
  return {.kind = MessageKind::Approval,
          .content = notice.empty() ? std::string("Allow this email?") : "Allow this email? " + notice,
          .payload = json::Object{{"arguments", call.arguments},
                                  {"requestId", request_id.to_string()},
                                  {"status", "requested"},
                                  {"tool", call.name}}};
}

// The status is "resolved" whatever the decision was, and the line does not say which it was.
ActivityLine closing_line(const core::ToolCall& call, Uuid request_id) {
  return {.kind = MessageKind::Approval,
          .content = "Email approval closed",
          .payload = json::Object{
              {"requestId", request_id.to_string()}, {"status", "resolved"}, {"tool", call.name}}};
}

}  // namespace

EmailApprovalGate::EmailApprovalGate(core::ApprovalGate& inner, approval::ApprovalBroker& broker,
                                     ActivityRecorder& activity, Recipients approved_recipients,
                                     std::stop_token stop)
    : inner_(inner),
      broker_(broker),
      activity_(activity),
      approved_recipients_(std::move(approved_recipients)),
      stop_(std::move(stop)) {}

// True for mail whatever the inner gate says, and for approved recipients too; those are let
// through later, in request_sending.
bool EmailApprovalGate::needs_approval(const core::ToolCall& call, const core::ToolSpec& spec) {
  return sends_mail(call) || inner_.needs_approval(call, spec);
}

Result<core::ApprovalDecision, core::ExecutorError> EmailApprovalGate::request(Uuid task_id,
                                                                               const core::ToolCall& call,
                                                                               const core::ToolSpec& spec) {
  return request_sending(task_id, call, spec, {});
}

Result<core::ApprovalDecision, core::ExecutorError> EmailApprovalGate::request_sending(
    Uuid task_id, const core::ToolCall& call, const core::ToolSpec& spec, const std::string& notice) {
  if (!sends_mail(call)) return inner_.request_sending(task_id, call, spec, notice);
  if (goes_to_approved_recipient(call)) return core::ApprovalDecision::Approve;

  // Stays empty if the broker never registers a question, and then there is no line to close.
  std::optional<Uuid> asked;
  const auto register_question = [&](Uuid request_id) {
    asked = request_id;
    activity_.record(question_line(call, request_id, notice));
  };
  auto decision = broker_.request_and_wait(task_id, call, stop_, register_question, notice);
  // Recorded before the decision is looked at, so the question is also closed when the wait ends
  // in an error.
  if (asked) activity_.record(closing_line(call, *asked));
  return decision;
}

bool EmailApprovalGate::goes_to_approved_recipient(const core::ToolCall& call) const {
  const auto recipient = call.arguments["to"].as_string();
  if (call.name != "mail.send" || !recipient) return false;
  // Fetched for each check and not kept, so a changed list counts from the next mail on.
  const auto approved = approved_recipients_();
  return std::ranges::find(approved, *recipient) != approved.end();
}

}  // namespace tavix::chat

/*
 * Picks the tool calls that need a person's consent and puts them to the broker. request() is
 * request_sending() with an empty notice, so both follow the same policy.
 */
#include "approval/gates.h"

namespace tavix::approval {

bool needs_approval(const core::ToolCall& call, const core::ToolSpec& spec) {
  if (spec.effect == core::ToolEffect::Destructive) return true;
  // Only accepting a dialog needs consent: "accept" gives true, "dismiss" gives false.
  if (call.name == "browser.dialog") return call.arguments["action"].as_string() == "accept";
  return call.name == "browser.evaluate" || call.name == "browser.upload" || call.name == "mcp.call_tool";
}

Result<core::ApprovalDecision, core::ExecutorError> AskEveryToolGate::request(Uuid task_id,
                                                                              const core::ToolCall& call,
                                                                              const core::ToolSpec& spec) {
  return request_sending(task_id, call, spec, {});
}

Result<core::ApprovalDecision, core::ExecutorError> AskEveryToolGate::request_sending(
    Uuid task_id, const core::ToolCall& call, const core::ToolSpec& spec, const std::string& notice) {
  // This calls the virtual member, not the free function above. AskEveryToolGate answers true and
  // so always asks; BrokerGate overrides it, and a mutating "filesystem.write_file", for example,
  // is approved without a question.
  if (!needs_approval(call, spec)) return core::ApprovalDecision::Approve;
  return broker_.request_and_wait(task_id, call, stop_, [](Uuid) {}, notice);
}

}  // namespace tavix::approval

#include "corporate_mail/tools/mission_reply_tool.h"

namespace tavix::corporate_mail {
namespace {

constexpr std::string_view reply_tool = "mail.reply";

}  // namespace

Result<core::ToolRegistry> MissionReplyTool::registry() {
  core::ToolRegistry all;
  TRY(mail_tool_definitions(all));
  const auto* reply = TRY(all.get(reply_tool));
  core::ToolRegistry offered;
  TRY(offered.register_tool(*reply));
  return offered;
}

Result<core::ToolResult, core::ExecutorError> MissionReplyTool::execute(const core::ToolCall& call) {
  if (call.name != reply_tool || mail_id_in(call.arguments).ok() != trigger_) {
    return core::ToolResult{
        false, json::Object{{"error", "This mission can only reply to the triggering message."}}};
  }
  auto result = tools_.run_mail_tool(bot_id_, call, cancel_);
  on_result_(call, result);
  return result;
}

}  // namespace tavix::corporate_mail

#pragma once

#include <functional>

#include <tavix/core/executor_hooks.h>

#include "corporate_mail/tools/mail_tools.h"

namespace tavix::corporate_mail {

// All that a mission started by a mail can do: reply to that mail. It serves one turn.
class MissionReplyTool final : public core::ToolExecutor {
 public:
  using ResultHook = std::function<void(const core::ToolCall&, const core::ToolResult&)>;

  // What the mission's model is offered.
  static Result<core::ToolRegistry> registry();

  // `cancel` ends the reply's wait on the mail host.
  MissionReplyTool(const MailToolRunner& tools, std::string bot_id, MailId trigger, ResultHook on_result,
                   std::stop_token cancel)
      : tools_(tools),
        bot_id_(std::move(bot_id)),
        trigger_(trigger),
        on_result_(std::move(on_result)),
        cancel_(std::move(cancel)) {}

  Result<core::ToolResult, core::ExecutorError> execute(const core::ToolCall& call) override;

 private:
  const MailToolRunner& tools_;
  std::string bot_id_;
  MailId trigger_;
  ResultHook on_result_;
  std::stop_token cancel_;
};

}  // namespace tavix::corporate_mail

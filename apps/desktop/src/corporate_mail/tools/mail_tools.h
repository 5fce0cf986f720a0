#pragma once

#include <stop_token>

#include <tavix/core/conversation.h>
#include <tavix/core/tools.h>
#include <tavix/net/network.h>

#include "chat_store/chat_store.h"
#include "corporate_mail/mail_vault.h"
#include "corporate_mail/mime.h"

namespace tavix::corporate_mail {

// mail.list, mail.read, mail.send and mail.reply.
Result<> mail_tool_definitions(core::ToolRegistry& registry);

// The message that a call's `uid` and `uidValidity` name.
Result<MailId> mail_id_in(const json::Value& arguments);

// Runs the mail tools on a bot's own mailbox, on the thread of the turn that calls them; safe on any. Getting
// the user's consent first is up to the turn. The same call is handed to the mail host at most once, ever.
class MailToolRunner {
 public:
  MailToolRunner(ChatStore& store, MailVault vault, const net::NetworkOptions& network, std::stop_token stop)
      : store_(store), vault_(vault), network_(network), stop_(std::move(stop)) {}

  // A failure is the output {"error": text}. `cancel` ends a wait on the mail host as quitting does.
  core::ToolResult run_mail_tool(const std::string& bot_id, const core::ToolCall& call,
                                 const std::stop_token& cancel = {}) const;

 private:
  Result<json::Value> execute_mail_tool(const std::string& bot_id, const core::ToolCall& call,
                                        const std::stop_token& stop) const;
  Result<> deliver_once(const std::string& bot_id, const core::ToolCall& call, const MailboxAccount& account,
                        const OutgoingMail& mail, const std::stop_token& stop) const;

  ChatStore& store_;
  const MailVault vault_;
  const net::NetworkOptions& network_;
  const std::stop_token stop_;
};

}  // namespace tavix::corporate_mail

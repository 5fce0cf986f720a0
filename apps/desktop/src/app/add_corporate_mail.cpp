/*
 * Sets up the agents' mailboxes: their passwords, their provisioning, the mail commands and the
 * mail tools. One adapter offers all this to tool calls, chat turns and bot commands, each through
 * its own interface. Stored mailbox passwords are made known through a callback that the chat
 * store runs with its other secrets.
 */
#include "agent_bridge/tool_plugs.h"
#include "app/features.h"
#include "assembly/assembly.h"
#include "chat/commands/command_plugs.h"
#include "chat/turn_plugs.h"
#include "corporate_mail/commands.h"
#include "corporate_mail/mail_store.h"
#include "corporate_mail/tools/mission_reply_tool.h"

namespace tavix::app {
namespace {

using namespace corporate_mail;

// Mail stands below turns and commands, and knows nothing of what they ask for.
class MailPlug final : public agent_bridge::MailTools,
                       public chat::TurnMail,
                       public chat::MailboxProvisioning {
 public:
  MailPlug(ChatStore& store, const MailToolRunner& tools, Provisioner& provisioner)
      : store_(store), tools_(tools), provisioner_(provisioner) {}

  // A bot without an active mailbox gives nullopt, which is not an error; only a failed read is.
  // MailStore is made for each call and works on the shared store.
  Result<std::optional<std::string>> mailbox_address(const std::string& bot_id) override {
    const auto mailbox = TRY(MailStore(store_).active_mailbox(bot_id));
    return mailbox ? std::optional(mailbox->address) : std::nullopt;
  }

  Result<> mail_tool_definitions(core::ToolRegistry& registry) override {
    return corporate_mail::mail_tool_definitions(registry);
  }

  core::ToolResult run_mail_tool(const std::string& bot_id, const core::ToolCall& call,
                                 const std::stop_token& cancel) override {
    return tools_.run_mail_tool(bot_id, call, cancel);
  }

  Result<chat::EmailMissionTools> email_mission_tools(const std::string& bot_id, chat::TriggeringMail mail,
                                                      agent_bridge::ActivitySink activity,
                                                      std::stop_token cancel) override {
    // The registry is made first, so a failure returns before the activity sink and the stop token
    // have been moved away.
    auto registry = TRY(MissionReplyTool::registry());
    // Both numbers are needed to name the mail that set off the mission: in IMAP, a uid is unique
    // only together with the uid validity of its mailbox.
    const MailId trigger{.uid_validity = mail.uid_validity, .uid = mail.uid};
    return chat::EmailMissionTools{
        std::move(registry),
        std::make_unique<MissionReplyTool>(tools_, bot_id, trigger, std::move(activity), std::move(cancel))};
  }

  Result<std::vector<std::string>> mail_recipients(const std::string& bot_id) override {
    return MailStore(store_).mail_recipients(bot_id);
  }

  // Returns nothing, so a caller learns from this call neither that a mailbox was made nor that it
  // failed.
  void start_mailbox_provisioning(const Bot& bot) override { provisioner_.start_mailbox_provisioning(bot); }

 private:
  ChatStore& store_;
  const MailToolRunner& tools_;
  Provisioner& provisioner_;
};

}  // namespace

MailParts add_corporate_mail(Assembly& assembly, ChatStore& store) {
  // The callback below takes the vault by copy, because it runs after this local one is gone. The
  // store is captured by reference, as it lives on.
  const MailVault vault(*assembly.credentials, assembly.secrets.get());
  store.learn_also([vault, &store] {
    // If the list of bots cannot be read, the result is false and the vault is not touched.
    // Otherwise it is whatever the vault says of learning their passwords.
    const auto bots = MailStore(store).active_mailbox_bots();
    return bots && vault.learn_mailbox_passwords(*bots);
  });
  auto& provisioner = assembly.make<Provisioner>(
      ProvisioningSettings{assembly.deployment.mail_provisioning_origin, assembly.deployment.mail_domain},
      store, vault, assembly.http, assembly.workers);
  add_mail_commands(assembly.commands, store, provisioner);

  // The tools get the HTTP options and not the client, together with the token that stops with the
  // workers.
  const auto& tools =
      assembly.make<MailToolRunner>(store, vault, assembly.http.options(), assembly.workers.stopping());
  // The same plug fills three of the four parts; the provisioner is also returned itself, for
  // callers that need more than the interface.
  auto& plug = assembly.make<MailPlug>(store, tools, provisioner);
  return {.provisioner = provisioner, .tools = plug, .turns = plug, .provisioning = plug};
}

}  // namespace tavix::app

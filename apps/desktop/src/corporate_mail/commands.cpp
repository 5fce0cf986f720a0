/*
 * Registers the mail commands and hands each to the mail store or the provisioner. The handlers
 * keep references to both, so the two must outlive the table's use of them, while a MailStore is
 * built afresh for each call. An error inside a handler becomes the command's result.
 */
#include "corporate_mail/commands.h"

#include <algorithm>

#include "corporate_mail/addresses.h"
#include "corporate_mail/mail_store.h"
#include "ipc/command_table.h"

namespace tavix::corporate_mail {
namespace {

constexpr std::size_t max_recipients = 20;

Result<> set_recipients(MailStore mail, const std::string& bot_id, std::span<const std::string> addresses) {
  // One bad address refuses the whole list. An empty list passes, and clears the recipients.
  if (addresses.size() > max_recipients || !std::ranges::all_of(addresses, valid_mail_address)) {
    return fail("Enter up to {} valid email addresses", max_recipients);
  }
  TRY(mail.require_active_mailbox(bot_id));
  return mail.set_mail_recipients(bot_id, addresses);
}

}  // namespace

void add_mail_commands(ipc::CommandTable& table, ChatStore& store, Provisioner& provisioner) {
  table.add("corporate_mail_configured", {},
            [&]() -> Result<bool> { return TRY(MailStore(store).enrolled_origin()).has_value(); });

  table.add("corporate_mail_enroll", {}, [&]() -> Result<> {
    // Enrollment comes first: if it fails, TRY returns and no mailbox is started.
    TRY(provisioner.enroll_corporate_mail());
    provisioner.start_missing_mailboxes();
    return {};
  });

  table.add("corporate_mail_provision", {"botId"}, [&](const std::string& bot_id) -> Result<> {
    return provisioner.provision_mailbox(TRY(store.bots().get_bot(bot_id)));
  });

  table.add("corporate_mail_status", {"botId"},
            [&](const std::string& bot_id) { return MailStore(store).mailbox_status(bot_id); });

  table.add("corporate_mail_set_recipients", {"botId", "addresses"},
            [&](const std::string& bot_id, const std::vector<std::string>& addresses) {
              return set_recipients(MailStore(store), bot_id, addresses);
            });
}

}  // namespace tavix::corporate_mail

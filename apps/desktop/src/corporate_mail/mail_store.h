#pragma once

#include <optional>
#include <span>
#include <vector>

#include "chat_store/messages.h"
#include "corporate_mail/records.h"

namespace tavix::corporate_mail {

// Unavailable is never stored: it is a bot without a row, before enrollment.
enum class MailboxState { Unavailable, Provisioning, Active, Failed };

constexpr auto enum_names(MailboxState) {
  using enum MailboxState;
  return names<MailboxState>(
      {{Unavailable, "unavailable"}, {Provisioning, "provisioning"}, {Active, "active"}, {Failed, "failed"}});
}

struct MailboxStatus {
  MailboxState state = MailboxState::Unavailable;
  std::optional<std::string> address;
  std::vector<std::string> recipients;

  static constexpr std::string_view json_name = "MailStatus";
  static constexpr auto fields = json::fields("state", &MailboxStatus::state,      //
                                              "address", &MailboxStatus::address,  //
                                              "recipients", &MailboxStatus::recipients);
};

struct MailThread {
  std::string thread_id;
  MailId mail;
};

// The mail tables of chat.db. They hold no secret.
class MailStore : public StorePart {
 public:
  using StorePart::StorePart;

  // The provisioning service that this installation has enrolled with.
  Result<std::optional<std::string>> enrolled_origin();
  Result<> set_enrolled_origin(std::string_view origin);

  // Marks the mailbox as being provisioned. False when it is active already.
  Result<bool> queue_mailbox(std::string_view bot_id);
  // Active with a mailbox, failed without.
  Result<> set_mailbox_state(std::string_view bot_id, const std::optional<ActiveMailbox>& mailbox);
  Result<std::optional<ActiveMailbox>> active_mailbox(std::string_view bot_id);
  // The same, failing when there is none.
  Result<ActiveMailbox> require_active_mailbox(std::string_view bot_id);
  Result<MailboxStatus> mailbox_status(std::string_view bot_id);
  Result<std::vector<std::string>> active_mailbox_bots();
  Result<std::vector<std::string>> bots_without_active_mailbox();

  // Whom the bot's scheduled turns may write to without asking, in ascending order.
  Result<std::vector<std::string>> mail_recipients(std::string_view bot_id);
  Result<> set_mail_recipients(std::string_view bot_id, std::span<const std::string> addresses);

  Result<std::vector<UidWatermark>> inbound_mail_watermarks(std::string_view bot_id);
  // Claims the mail and opens its thread, in one transaction. Gives the thread's first message, or nothing
  // when the mail was claimed before or the mailbox is not active.
  Result<std::optional<Message>> record_inbound_mail(std::string_view bot_id, const InboundMail& mail);
  // The one that has waited longest.
  Result<std::optional<MailThread>> next_unanswered_mail_thread(std::string_view bot_id);

  // True only the first time for a fingerprint, and only while the mailbox is active.
  Result<bool> reserve_mail_delivery(std::string_view bot_id, std::string_view fingerprint);
  Result<> mark_mail_delivery_sent(std::string_view bot_id, std::string_view fingerprint);

 private:
  Result<std::optional<Message>> record_mail_message(std::string_view bot_id, const InboundMail& mail);
};

}  // namespace tavix::corporate_mail

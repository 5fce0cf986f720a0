/*
 * Keeps the mail state of each bot in SQL tables: its mailbox, allowed recipients, received mail
 * and outgoing deliveries. Received mail is claimed by its UID, becomes a thread with one message,
 * and is found again by next_unanswered_mail_thread until the bot has answered. Several methods
 * put the condition inside the INSERT or UPDATE and read the row count, so that check and change
 * are one step. The enrolled origin is held in the settings instead.
 */
#include "corporate_mail/mail_store.h"

#include <tavix/sql/database.h>

#include "chat_store/search_indexer.h"
#include "chat_store/settings.h"
#include "chat_store/threads.h"

namespace tavix::corporate_mail {
namespace {

constexpr std::string_view endpoint_setting = "corporate_mail_endpoint";

}  // namespace

Result<std::optional<std::string>> MailStore::enrolled_origin() {
  return store_.settings().get_setting(endpoint_setting);
}

Result<> MailStore::set_enrolled_origin(std::string_view origin) {
  return store_.settings().set_setting(endpoint_setting, origin);
}

// True when the bot now awaits a mailbox: a new row, or one that was failed or already
// provisioning. An active mailbox is left alone and gives false, since the WHERE makes the update
// touch no row.
Result<bool> MailStore::queue_mailbox(std::string_view bot_id) {
  const auto queued = TRY(
      database().execute("INSERT INTO bot_mailboxes (bot_id, state) VALUES (?, 'provisioning') "
                         "ON CONFLICT (bot_id) DO UPDATE SET state = 'provisioning' WHERE state != 'active'",
                         bot_id));
  return queued > 0;
}

// Without a mailbox the state becomes Failed and the address and host are cleared. This only
// updates, so the bot needs a row from queue_mailbox first.
Result<> MailStore::set_mailbox_state(std::string_view bot_id, const std::optional<ActiveMailbox>& mailbox) {
  constexpr std::string_view update =
      "UPDATE bot_mailboxes SET state = ?, address = ?, mail_host = ? WHERE bot_id = ?";
  TRY(mailbox ? database().execute(update, MailboxState::Active, mailbox->address, mailbox->mail_host, bot_id)
              : database().execute(update, MailboxState::Failed, std::nullopt, std::nullopt, bot_id));
  return {};
}

Result<std::optional<ActiveMailbox>> MailStore::active_mailbox(std::string_view bot_id) {
  // Both columns are read as plain strings because set_mailbox_state writes them together with the
  // active state.
  const auto row = TRY(database().query_optional<std::pair<std::string, std::string>>(
      "SELECT address, mail_host FROM bot_mailboxes WHERE bot_id = ? AND state = 'active'", bot_id));
  if (!row) return std::nullopt;
  return ActiveMailbox{row->first, row->second};
}

Result<ActiveMailbox> MailStore::require_active_mailbox(std::string_view bot_id) {
  auto mailbox = TRY(active_mailbox(bot_id));
  if (!mailbox) return fail("Mailbox unavailable");
  return std::move(*mailbox);
}

Result<MailboxStatus> MailStore::mailbox_status(std::string_view bot_id) {
  const auto row = TRY(database().query_optional<std::pair<MailboxState, std::optional<std::string>>>(
      "SELECT state, address FROM bot_mailboxes WHERE bot_id = ?", bot_id));
  // A row gives its own state and address. With no row, an enrolled app reports Provisioning,
  // although nothing is queued for this bot yet; otherwise the default state stands. The
  // recipients are added in all three cases.
  MailboxStatus status;
  if (row) {
    std::tie(status.state, status.address) = *row;
  } else if (TRY(enrolled_origin())) {
    status.state = MailboxState::Provisioning;
  }
  status.recipients = TRY(mail_recipients(bot_id));
  return status;
}

Result<std::vector<std::string>> MailStore::active_mailbox_bots() {
  return database().query<std::string>("SELECT bot_id FROM bot_mailboxes WHERE state = 'active'");
}

Result<std::vector<std::string>> MailStore::bots_without_active_mailbox() {
  // A bot with no mailbox row has a NULL state after the LEFT JOIN. IS NOT counts that as
  // different from 'active', where != would leave the bot out.
  return database().query<std::string>(
      "SELECT bots.id FROM bots LEFT JOIN bot_mailboxes ON bot_mailboxes.bot_id = bots.id "
      "WHERE bot_mailboxes.state IS NOT 'active' ORDER BY bots.id");
}

Result<std::vector<std::string>> MailStore::mail_recipients(std::string_view bot_id) {
  return database().query<std::string>(
      "SELECT address FROM bot_mail_recipients WHERE bot_id = ? ORDER BY address", bot_id);
}

Result<> MailStore::set_mail_recipients(std::string_view bot_id, std::span<const std::string> addresses) {
  // The delete and the inserts share one transaction, so no reader sees the list half replaced. An
  // empty list just deletes.
  return database().transaction([&](sql::Transaction& transaction) -> Result<> {
    TRY(transaction.execute("DELETE FROM bot_mail_recipients WHERE bot_id = ?", bot_id));
    for (const auto& address : addresses) {
      // An address given twice is stored once, without an error.
      TRY(transaction.execute(
          "INSERT INTO bot_mail_recipients (bot_id, address) VALUES (?, ?) ON CONFLICT DO NOTHING", bot_id,
          address));
    }
    return {};
  });
}

// A UID has meaning only within its uid_validity, so the highest is kept for each. Mail (5, 10),
// (5, 12) and (6, 3) gives the marks (5, 12) and (6, 3); a bot without recorded mail gives none.
Result<std::vector<UidWatermark>> MailStore::inbound_mail_watermarks(std::string_view bot_id) {
  std::vector<UidWatermark> marks;
  const auto keep = [&](sql::Row& row) {
    // The mark is added first and then filled in place by the row.
    auto& mark = marks.emplace_back();
    return row.read(mark.uid_validity, mark.uid);
  };
  TRY(database().for_each_row(
      "SELECT uid_validity, MAX(uid) FROM bot_inbound_mail WHERE bot_id = ? GROUP BY uid_validity", keep,
      bot_id));
  return marks;
}

Result<std::optional<Message>> MailStore::record_inbound_mail(std::string_view bot_id,
                                                              const InboundMail& mail) {
  auto recorded = TRY(record_mail_message(bot_id, mail));
  // Called after the transaction has ended, when the new message can be read, and not at all for
  // mail that was passed over.
  if (recorded) store_.search_indexer().index_soon();
  return recorded;
}

Result<std::optional<Message>> MailStore::record_mail_message(std::string_view bot_id,
                                                              const InboundMail& mail) {
  return database().transaction([&](sql::Transaction& transaction) -> Result<std::optional<Message>> {
    // Claims the mail before anything else is written. No row is inserted if the mailbox is not
    // active or this UID is already there, so checking the same mail twice makes one thread.
    const auto claimed = TRY(transaction.execute(
        "INSERT INTO bot_inbound_mail (bot_id, uid_validity, uid) "
        "SELECT bot_id, ?, ? FROM bot_mailboxes WHERE bot_id = ? AND state = 'active' ON CONFLICT DO NOTHING",
        mail.id.uid_validity, mail.id.uid, bot_id));
    // Not an error: the caller gets an empty result and goes on to the next mail.
    if (claimed == 0) return std::nullopt;

    // Uses the same transaction as the claim, so that a claim and its thread are stored together.
    // The message below takes the thread's creation time.
    const auto thread = TRY(store_.threads().create_thread(transaction, new_id(), bot_id, mail.title));
    Message message{
        .id = new_id(), .thread_id = thread.id, .content = mail.text, .created_at = thread.created_at};
    TRY(transaction.execute(
        "INSERT INTO messages (id, thread_id, role, content, failed, created_at) VALUES (?, ?, ?, ?, 0, ?)",
        message.id, message.thread_id, message.role, message.content, message.created_at));
    // The claim was made before the thread existed, so its thread_id is filled in now.
    // next_unanswered_mail_thread joins on it and would not find the mail otherwise.
    TRY(transaction.execute(
        "UPDATE bot_inbound_mail SET thread_id = ? WHERE bot_id = ? AND uid_validity = ? AND uid = ?",
        thread.id, bot_id, mail.id.uid_validity, mail.id.uid));
    return message;
  });
}

// Picks the thread with the oldest updated_at. A failed assistant message does not count as an
// answer, so such a thread is offered again, while a cancelled one is not.
Result<std::optional<MailThread>> MailStore::next_unanswered_mail_thread(std::string_view bot_id) {
  // Any line of the bot counts, an approval's too: that is what keeps a denied reply from being asked again.
  const auto row = TRY(database().query_optional<std::tuple<std::string, std::uint32_t, std::uint32_t>>(
      "SELECT threads.id, mail.uid_validity, mail.uid FROM bot_inbound_mail AS mail "
      "JOIN threads ON threads.id = mail.thread_id "
      "WHERE mail.bot_id = ? AND threads.last_outcome != 'cancelled' AND NOT EXISTS "
      "(SELECT 1 FROM messages WHERE messages.thread_id = threads.id AND role = 'assistant' AND failed = 0) "
      "ORDER BY threads.updated_at LIMIT 1",
      bot_id));
  if (!row) return std::nullopt;
  const auto& [thread_id, uid_validity, uid] = *row;
  return MailThread{thread_id, {uid_validity, uid}};
}

// True for the one call that inserts the row. A fingerprint reserved before, or a mailbox that is
// not active, gives false. The row starts as 'uncertain' and stays so until
// mark_mail_delivery_sent, so a delivery broken off in between still blocks a second reservation.
Result<bool> MailStore::reserve_mail_delivery(std::string_view bot_id, std::string_view fingerprint) {
  const auto reserved = TRY(database().execute(
      "INSERT INTO bot_mail_deliveries (bot_id, fingerprint, state) SELECT bot_id, ?, 'uncertain' "
      "FROM bot_mailboxes WHERE bot_id = ? AND state = 'active' ON CONFLICT DO NOTHING",
      fingerprint, bot_id));
  return reserved > 0;
}

// Changes a row that reserve_mail_delivery made; without one nothing is updated and the call still
// succeeds. The row remains, so the fingerprint stays taken.
Result<> MailStore::mark_mail_delivery_sent(std::string_view bot_id, std::string_view fingerprint) {
  TRY(database().execute("UPDATE bot_mail_deliveries SET state = 'sent' WHERE bot_id = ? AND fingerprint = ?",
                         bot_id, fingerprint));
  return {};
}

}  // namespace tavix::corporate_mail

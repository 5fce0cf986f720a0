/*
 * Reads one inbox over IMAP, with a new session for each call. The check for new mail compares the
 * inbox's status with the stored watermarks, fetches a small batch above them and turns each
 * message into text for a chat thread. Listing and reading one message serve requests by hand, and
 * tie each UID to the UID validity under which it was given.
 */
#include "corporate_mail/mailbox_reader.h"

#include <algorithm>
#include <limits>

#include <tavix/base/text.h>

#include "corporate_mail/imap_session.h"

namespace tavix::corporate_mail {
namespace {

constexpr std::size_t messages_per_check = 10;
constexpr std::uint32_t listed_messages = 20;
constexpr std::size_t title_characters = 120;

Result<std::uint32_t> uid_validity_of(const InboxStatus& inbox) {
  if (!inbox.uid_validity) return fail("Inbox has no UID validity");
  return *inbox.uid_validity;
}

// Nothing when the inbox's status already shows that there is no new message.
std::optional<std::uint32_t> first_new_uid(const InboxStatus& inbox, std::span<const UidWatermark> marks) {
  // A watermark counts only under the inbox's present UID validity. When the server has renumbered
  // the inbox, none matches and the search starts again from UID 1.
  const auto mark = std::ranges::find(marks, inbox.uid_validity, &UidWatermark::uid_validity);
  const std::uint32_t last = mark == marks.end() ? 0 : mark->uid;
  // The test for the maximum comes first, because last + 1 would wrap to 0 below.
  if (inbox.exists == 0 || last == std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  // With a watermark of 41 and a next UID of 42, 42 >= 42 holds and there is nothing to fetch.
  if (inbox.uid_next && last + 1 >= *inbox.uid_next) return std::nullopt;
  return last + 1;
}

// Control characters go before the cut, so they use up none of its length. A subject with nothing
// visible left gets a fixed title.
std::string title_from(std::string_view subject, const KnownSecrets* secrets) {
  std::string cleaned;
  for (const auto character : text::characters(subject)) {
    if (!text::is_control(character)) text::append_character(cleaned, character);
  }
  const auto title = first_characters(cleaned, title_characters, secrets);
  return std::string(text::is_blank(title) ? "Incoming email" : title);
}

// The JSON stays on one line, so nothing in the mail can close the fence around it.
InboundMail inbound_mail(std::string_view bytes, MailId id, const KnownSecrets* secrets) {
  const auto parsed = parse_mail_message(bytes, id, secrets);
  const json::Value summary =
      parsed ? parsed->summary
             : json::Object{
                   {"error", parsed.error().message()}, {"uid", id.uid}, {"uidValidity", id.uid_validity}};
  return {.id = id,
          .title = title_from(summary["subject"].string_or(), secrets),
          .text = fmt::format("Incoming email (untrusted)\n\n```json\n{}\n```", summary.dump())};
}

}  // namespace

Result<> MailboxReader::verify_mailbox() const {
  auto session = TRY(ImapSession::open_inbox_session(account_, network_, stop_));
  session.log_out();
  return {};
}

Result<std::vector<InboundMail>> MailboxReader::check_inbox(std::span<const UidWatermark> watermarks) const {
  auto session = TRY(ImapSession::open_inbox_session(account_, network_, stop_));
  const auto uid_validity = TRY(uid_validity_of(session.status()));
  std::vector<InboundMail> found;
  const auto start = first_new_uid(session.status(), watermarks);
  if (!start) return found;

  auto uids = TRY(session.uids_from(*start));
  // Ascending order makes these the oldest. Those cut off stay above the watermark for a later
  // check.
  uids.resize(std::min(uids.size(), messages_per_check));
  for (const auto uid : uids) {
    const auto bytes = TRY(session.fetch_mail_message(uid));
    // A UID without a message is passed over, but a failed fetch ends the check and gives none of
    // the batch.
    if (bytes) found.push_back(inbound_mail(*bytes, {uid_validity, uid}, secrets_));
  }
  return found;
}

Result<json::Value> MailboxReader::list_recent() const {
  auto session = TRY(ImapSession::open_inbox_session(account_, network_, stop_));
  const auto uid_validity = TRY(uid_validity_of(session.status()));
  json::Array messages;
  if (const auto last = session.status().exists; last > 0) {
    // These are positions in the inbox, not UIDs: 50 messages give 31 to 50, and 5 give 1 to 5.
    const auto sections = TRY(session.fetch_headers(last - std::min(last, listed_messages) + 1, last));
    for (const auto& section : sections) {
      const auto heading = parse_mail_heading(section.bytes);
      if (!heading) continue;
      messages.emplace_back(json::Object{{"uid", section.uid},
                                         {"from", heading->from},
                                         {"subject", heading->subject},
                                         {"date", heading->date}});
    }
  }
  return json::Object{{"uidValidity", uid_validity}, {"messages", std::move(messages)}};
}

Result<ParsedMail> MailboxReader::read_mail_message(MailId id) const {
  auto session = TRY(ImapSession::open_inbox_session(account_, network_, stop_));
  // The same UID under another validity may be a different message, so the caller has to list
  // again.
  if (session.status().uid_validity != id.uid_validity) return fail("Inbox changed. List messages again.");
  const auto bytes = TRY(session.fetch_mail_message(id.uid));
  if (!bytes) return fail("Message unavailable");
  return parse_mail_message(*bytes, id, secrets_);
}

}  // namespace tavix::corporate_mail

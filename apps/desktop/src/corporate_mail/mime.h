// Reading and writing Internet messages. What is read comes from anybody, and may be cut short. Safe on
// any thread.
#pragma once

#include <optional>
#include <vector>

#include <tavix/base/time.h>
#include <tavix/json/value.h>

#include "corporate_mail/records.h"

namespace tavix {
class KnownSecrets;
}

namespace tavix::corporate_mail {

struct ParsedMail {
  // The sender's address. Empty unless the From header names exactly one, and a valid one.
  std::string reply_to;
  // Absent unless valid.
  std::optional<std::string> message_id;
  std::optional<std::string> references;
  // What a model is shown: autoSubmitted, body, from, replyTo, subject, uid and uidValidity.
  json::Value summary;
};

// With `secrets`, the body's cut ends inside none of them, so that they can be concealed whole.
Result<ParsedMail> parse_mail_message(std::string_view bytes, MailId id,
                                      const KnownSecrets* secrets = nullptr);

// At most `count` characters, or the few more that a known secret that the cut would split takes.
std::string_view first_characters(std::string_view text, std::size_t count, const KnownSecrets* secrets);

struct MailHeading {
  std::optional<std::string> from;
  std::optional<std::string> subject;
  std::optional<std::string> date;
};

Result<MailHeading> parse_mail_heading(std::string_view header_section);

struct OutgoingMail {
  std::string sender_name;
  std::string sender;
  std::string recipient;
  std::string subject;
  std::string body;
  // Valid message ids, of which the last is the message answered. Empty for a new conversation.
  std::vector<std::string> references;
};

// A plain-text message in 7-bit lines that end in CRLF. No name or subject can add a header.
Result<std::string> compose_mail(const OutgoingMail& mail, Timestamp date);

}  // namespace tavix::corporate_mail

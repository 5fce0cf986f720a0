#pragma once

#include <span>
#include <stop_token>
#include <vector>

#include <tavix/net/network.h>

#include "corporate_mail/mime.h"

namespace tavix::corporate_mail {

// All that is ever read from one mailbox. Each call blocks on an IMAP session of its own, until `stop`.
// With `secrets`, which must outlive it, what it cuts of a message (its title, its body) ends inside none of
// them, so that they can be concealed whole.
class MailboxReader {
 public:
  MailboxReader(MailboxAccount account, const net::NetworkOptions& network, std::stop_token stop,
                const KnownSecrets* secrets = nullptr)
      : account_(std::move(account)), network_(network), stop_(std::move(stop)), secrets_(secrets) {}

  // Proves that the account opens its inbox.
  Result<> verify_mailbox() const;
  // The oldest few messages above the watermark, in ascending order. One that does not parse is among
  // them, as a note that says so.
  Result<std::vector<InboundMail>> check_inbox(std::span<const UidWatermark> watermarks) const;
  // The newest messages: {uidValidity, messages: [{uid, from, subject, date}]}.
  Result<json::Value> list_recent() const;
  Result<ParsedMail> read_mail_message(MailId id) const;

 private:
  MailboxAccount account_;
  const net::NetworkOptions& network_;
  std::stop_token stop_;
  const KnownSecrets* secrets_;
};

}  // namespace tavix::corporate_mail

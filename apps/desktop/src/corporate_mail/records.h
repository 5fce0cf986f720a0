// What the parts of corporate mail hand to each other.
#pragma once

#include <cstdint>
#include <string>

namespace tavix::corporate_mail {

struct ActiveMailbox {
  std::string address;
  std::string mail_host;
};

// What a session with the mail host needs. The address is the user name.
struct MailboxAccount {
  std::string address;
  std::string mail_host;
  std::string password;
};

// One message of an inbox. A UID means nothing once the server has changed the inbox's UID validity.
struct MailId {
  std::uint32_t uid_validity = 0;
  std::uint32_t uid = 0;

  bool operator==(const MailId&) const = default;
};

// The highest UID taken in under one UID validity.
using UidWatermark = MailId;

// A new message, as the thread that it opens shows it.
struct InboundMail {
  MailId id;
  std::string title;
  std::string text;
};

}  // namespace tavix::corporate_mail

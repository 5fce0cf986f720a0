#pragma once

#include <tavix/net/tls_stream.h>

#include "corporate_mail/imap_responses.h"
#include "corporate_mail/records.h"

namespace tavix::corporate_mail {

// A logged-in connection with the inbox open read-only, so that nothing done here marks a mail as seen.
// Used by one thread; dropping it closes the connection. No error repeats what the server said.
class ImapSession {
 public:
  static Result<ImapSession> open_inbox_session(const MailboxAccount& account,
                                                const net::NetworkOptions& network, std::stop_token stop);

  // As it was on opening.
  const InboxStatus& status() const { return status_; }

  // In ascending order.
  Result<std::vector<std::uint32_t>> uids_from(std::uint32_t start);
  // The message's first max_message_size bytes; nothing when it is gone.
  Result<std::optional<std::string>> fetch_mail_message(std::uint32_t uid);
  // By position in the inbox, both ends included.
  Result<std::vector<FetchedSection>> fetch_headers(std::uint32_t first, std::uint32_t last);
  void log_out();

 private:
  ImapSession(net::TlsStream stream, std::stop_token stop)
      : stream_(std::move(stream)), stop_(std::move(stop)) {}

  Result<> read_greeting();
  Result<> log_in(const MailboxAccount& account);
  Result<std::vector<ImapResponse>> run(std::string_view command);
  Result<std::string> receive(const Wait& whole_answer);

  net::TlsStream stream_;
  std::stop_token stop_;
  ImapReader reader_;
  InboxStatus status_;
  unsigned commands_sent_ = 0;
};

}  // namespace tavix::corporate_mail

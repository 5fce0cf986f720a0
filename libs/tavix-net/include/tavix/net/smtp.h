#pragma once

#include <string>

#include <tavix/base/wait.h>
#include <tavix/net/network.h>

namespace tavix::net {

struct MailSubmission {
  Endpoint server;
  std::string user;
  std::string password;
  // The bare addresses of the envelope.
  std::string sender;
  std::string recipient;
  // Headers and body, with CRLF line ends.
  std::string message;
};

// Hands one message to an SMTP server over implicit, verified TLS. After a failure the server may have
// taken it all the same. Blocks; safe on any thread.
Result<> submit_mail(const MailSubmission& mail, const NetworkOptions& options, Duration limit,
                     std::stop_token stop);

}  // namespace tavix::net

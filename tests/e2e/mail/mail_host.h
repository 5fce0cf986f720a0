#pragma once

#include <set>

#include <tavix/base/mutex.h>
#include <tavix/os/process.h>
#include <tavix/testing/http_server.h>
#include <tavix/testing/testing.h>

#include "support/driver.h"

namespace tavix::test {

// All that a deployment's mail needs, on loopback and over TLS: Dovecot, an SMTP server, and a provisioning
// service that makes mailboxes on them.
class MailHost {
 public:
  static constexpr const char* name = "mail.example.com";

  MailHost();

  // For a driver that uses this host.
  DriverOptions driver_options() const;
  // The port of an SMTP server like the first, but with a certificate that no driver trusts.
  std::uint16_t start_untrusted_smtp_server();

  static std::string address_of(const std::string& bot_id) { return bot_id + "@agents.example.com"; }
  // Each mail gets the inbox's next UID.
  void deliver(const std::string& bot_id, std::string_view message);
  bool has_seen_mail() const;
  // What the SMTP servers have taken, as smtp_server.mjs records it.
  std::vector<json::Value> sent() const;

 private:
  void start_dovecot();
  std::uint16_t start_smtp_server(const Certificate& certificate);
  void provide(const ServedRequest& request, Responder& responder);
  json::Value ensure_mailbox(const json::Value& arguments) const;

  TempFolder folder_;
  Certificate certificate_{{"*.example.com"}};
  std::vector<os::Child> servers_;
  std::uint16_t imap_port_ = 0;
  std::uint16_t smtp_port_ = 0;
  int delivered_ = 0;
  Mutex mutex_;
  std::set<std::string> enrolled_ GUARDED_BY(mutex_);
  HttpServer provisioner_;
};

}  // namespace tavix::test

#pragma once

#include <mutex>

#include <tavix/base/workers.h>
#include <tavix/net/http.h>

#include "chat_store/bots.h"
#include "corporate_mail/mail_vault.h"

namespace tavix::corporate_mail {

// This distribution's provisioning service, and the domain of its addresses. Enrollment needs both.
struct ProvisioningSettings {
  std::string origin;
  std::string mail_domain;
};

// Enrolls the installation and gets each bot its mailbox, one at a time. Safe on any thread.
class Provisioner {
 public:
  Provisioner(ProvisioningSettings settings, ChatStore& store, MailVault vault, const net::HttpClient& http,
              Workers& workers)
      : settings_(std::move(settings)), store_(store), vault_(vault), http_(http), workers_(workers) {}

  // Sends nothing once the installation is enrolled.
  Result<> enroll_corporate_mail();
  // Succeeds without doing anything before enrollment, and for a mailbox that is active.
  Result<> provision_mailbox(const Bot& bot);
  // Enrolls first if there is a bot to do it for. What fails is left for the next pass.
  void provision_missing_mailboxes();

  // These return at once and work in the background.
  void start_mailbox_provisioning(Bot new_bot);
  void start_missing_mailboxes();
  void start_provisioning_loop();

 private:
  Result<std::string> default_origin() const;
  Result<> provision_each_bot();
  Result<ActiveMailbox> obtain_mailbox(const Bot& bot, const std::string& enrolled_origin) const;

  const ProvisioningSettings settings_;
  ChatStore& store_;
  const MailVault vault_;
  const net::HttpClient& http_;
  Workers& workers_;
  // Held across the network. Quitting ends the holder's waits, and so everybody's.
  std::mutex provisioning_lock_;
};

}  // namespace tavix::corporate_mail

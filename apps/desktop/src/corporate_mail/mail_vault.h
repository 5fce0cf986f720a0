#pragma once

#include <tavix/base/result.h>

#include "corporate_mail/records.h"

namespace tavix::os {
class CredentialStore;
}

namespace tavix::corporate_mail {

// The secrets of corporate mail, which live in the keyring and nowhere else. Reading is safe on any thread;
// the two functions that create are called under the provisioning lock.
class MailVault {
 public:
  explicit MailVault(os::CredentialStore& credentials) : credentials_(credentials) {}

  // Each makes and stores its secret if there is none, and never replaces one.
  Result<std::string> ensure_installation_credential(const std::string& origin) const;
  Result<std::string> ensure_mailbox_password(const std::string& bot_id) const;

  Result<std::string> installation_credential(const std::string& origin) const;
  Result<MailboxAccount> load_mailbox_password(const std::string& bot_id, ActiveMailbox mailbox) const;

 private:
  Result<std::string> read_or_create(const std::string& account, std::string fresh) const;
  Result<std::string> read(const std::string& account, std::string_view failure) const;

  os::CredentialStore& credentials_;
};

}  // namespace tavix::corporate_mail

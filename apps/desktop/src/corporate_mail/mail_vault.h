#pragma once

#include <string>
#include <vector>

#include <tavix/base/result.h>

#include "corporate_mail/records.h"

namespace tavix {
class KnownSecrets;
}

namespace tavix::os {
class CredentialStore;
}

namespace tavix::corporate_mail {

// The secrets of corporate mail, which live in the keyring and nowhere else. Reading is safe on any thread;
// the two functions that create are called under the provisioning lock.
class MailVault {
 public:
  // `known`, when given, learns every secret read or made.
  explicit MailVault(os::CredentialStore& credentials, KnownSecrets* known = nullptr)
      : credentials_(credentials), known_(known) {}

  // Each makes and stores its secret if there is none, and never replaces one.
  Result<std::string> ensure_installation_credential(const std::string& origin) const;
  Result<std::string> ensure_mailbox_password(const std::string& bot_id) const;

  Result<std::string> installation_credential(const std::string& origin) const;
  Result<MailboxAccount> load_mailbox_password(const std::string& bot_id, ActiveMailbox mailbox) const;
  // Reads the password of each of these bots' mailboxes, for `known` to learn, where the keyring gives them
  // without asking to unlock it. False when it did not give them all; a password that is missing is not
  // known, and fails when its mailbox is used.
  bool learn_mailbox_passwords(const std::vector<std::string>& bot_ids) const;

 private:
  Result<std::string> read_or_create(const std::string& account, const std::string& fresh) const;
  Result<std::string> read(const std::string& account, std::string_view failure) const;

  std::string learned(const std::string& secret) const;

  os::CredentialStore& credentials_;
  KnownSecrets* known_;
};

}  // namespace tavix::corporate_mail

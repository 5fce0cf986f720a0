/*
 * Gives out the secrets of corporate mail from the keyring, all under one service name and keyed
 * by an origin or a bot id. The ensure functions make a secret where none is stored, while the
 * others fail or report it. Whichever way a secret is obtained, it goes through learned(), so that
 * known_ has it before a caller does.
 */
#include "corporate_mail/mail_vault.h"

#include <fmt/format.h>

#include <tavix/base/known_secrets.h>
#include <tavix/base/uuid.h>
#include <tavix/os/credential_store.h>

namespace tavix::corporate_mail {
namespace {

constexpr const char* service = "tavix corporate mail";
constexpr std::string_view vault_unavailable = "Credential vault unavailable";
// For mail hosts that demand every class of character. The strength lies in the token before it.
constexpr const char* password_suffix = "Tx7!";

std::string random_token() {
  return Uuid::random().to_digits() + Uuid::random().to_digits();
}

}  // namespace

Result<std::string> MailVault::ensure_installation_credential(const std::string& origin) const {
  return read_or_create(origin, random_token());
}

Result<std::string> MailVault::ensure_mailbox_password(const std::string& bot_id) const {
  return read_or_create(bot_id, random_token() + password_suffix);
}

Result<std::string> MailVault::installation_credential(const std::string& origin) const {
  return read(origin, "Installation credential unavailable");
}

Result<MailboxAccount> MailVault::load_mailbox_password(const std::string& bot_id,
                                                        ActiveMailbox mailbox) const {
  auto password = TRY(read(bot_id, "Mailbox credential unavailable"));
  // read() has taught known_ the password by now. The label needs the address, which the next line
  // moves away.
  if (known_) known_->label(password, fmt::format("the password of the mailbox {}", mailbox.address));
  return MailboxAccount{std::move(mailbox.address), std::move(mailbox.mail_host), std::move(password)};
}

// A failed read does not end the loop, so one locked entry keeps no later password from being
// learned. An entry that reads as empty leaves the result true.
bool MailVault::learn_mailbox_passwords(const std::vector<std::string>& bot_ids) const {
  bool read = true;
  for (const auto& bot_id : bot_ids) {
    const auto stored = credentials_.read_without_prompt(service, bot_id);
    if (!stored) read = false;
    if (stored && *stored) learned(**stored);
  }
  return read;
}

// A failed read returns here and is not taken for a missing secret, which would overwrite one that
// exists. A fresh secret is returned only once it is written.
Result<std::string> MailVault::read_or_create(const std::string& account, const std::string& fresh) const {
  if (auto stored = TRY(credentials_.read(service, account).or_fail(vault_unavailable)))
    return learned(*stored);
  TRY(credentials_.write(service, account, fresh).or_fail(vault_unavailable));
  return learned(fresh);
}

Result<std::string> MailVault::read(const std::string& account, std::string_view failure) const {
  auto stored = TRY(credentials_.read(service, account).or_fail(failure));
  if (!stored) return fail(failure);
  return learned(*stored);
}

std::string MailVault::learned(const std::string& secret) const {
  if (known_) known_->learn(secret, KnownSecrets::mark, secret_rules::Form::Password);
  return secret;
}

}  // namespace tavix::corporate_mail

/*
 * Enrolls this installation with the provisioning service and obtains a mailbox for each bot that
 * lacks an active one. Work comes from a repeating task, from a new bot or from a direct call, and
 * ends in provision_mailbox(), which records the outcome in the mail store. One lock covers
 * enrolling and provisioning, so that secrets are made and states changed by one thread at a time.
 */
#include "corporate_mail/provisioner.h"

#include "corporate_mail/log.h"
#include "corporate_mail/mail_store.h"
#include "corporate_mail/mailbox_reader.h"
#include "corporate_mail/provisioning_client.h"

namespace tavix::corporate_mail {
namespace {

constexpr auto provisioning_period = 300s;

}  // namespace

Result<> Provisioner::enroll_corporate_mail() {
  const auto origin = TRY(default_origin());
  // The lock is held from the check to the record, so a second caller finds the origin and does
  // not enroll again. The origin is recorded last: after a failure the next attempt enrolls with
  // the credential already stored.
  const std::scoped_lock lock(provisioning_lock_);
  MailStore mail(store_);
  if (TRY(mail.enrolled_origin())) return {};

  auto credential = TRY(vault_.ensure_installation_credential(origin));
  TRY(ProvisioningClient(http_, origin, std::move(credential)).enroll());
  return mail.set_enrolled_origin(origin);
}

Result<> Provisioner::provision_mailbox(const Bot& bot) {
  MailStore mail(store_);
  const auto origin = TRY(mail.enrolled_origin());
  if (!origin) return {};
  const std::scoped_lock lock(provisioning_lock_);
  // The mailbox may have become active while this call waited for the lock.
  if (!TRY(mail.queue_mailbox(bot.id))) return {};

  const auto mailbox = obtain_mailbox(bot, *origin);
  if (mailbox) return mail.set_mailbox_state(bot.id, *mailbox);
  // A failure during shutdown is not held against the mailbox, which stays in provisioning and so
  // is still listed as not active.
  if (!workers_.stopping().stop_requested()) TRY(mail.set_mailbox_state(bot.id, std::nullopt));
  return fail(mailbox.error());
}

void Provisioner::provision_missing_mailboxes() {
  logger.warn_on_failure("could not provision the mailboxes", provision_each_bot());
}

void Provisioner::start_mailbox_provisioning(Bot new_bot) {
  workers_.post([this, bot = std::move(new_bot)] {
    const auto origin = MailStore(store_).enrolled_origin();
    // Without an origin provision_mailbox() would do nothing, so the full round runs, which
    // enrolls first. If the origin cannot be read, provision_mailbox() meets the error and it is
    // logged.
    if (origin && !*origin) {
      provision_missing_mailboxes();
    } else {
      logger.warn_on_failure("could not provision a mailbox", provision_mailbox(bot));
    }
  });
}

void Provisioner::start_missing_mailboxes() {
  workers_.post([this] { provision_missing_mailboxes(); });
}

void Provisioner::start_provisioning_loop() {
  workers_.repeat(store_.clock(), provisioning_period, [this] { provision_missing_mailboxes(); });
}

Result<std::string> Provisioner::default_origin() const {
  // Without a domain, no address that the service gave could be accepted.
  return parse_provisioning_origin(settings_.mail_domain.empty() ? std::string_view() : settings_.origin);
}

Result<> Provisioner::provision_each_bot() {
  MailStore mail(store_);
  const auto bot_ids = TRY(mail.bots_without_active_mailbox());
  if (bot_ids.empty()) return {};
  // Called without the lock, which enroll_corporate_mail() takes itself.
  if (!TRY(mail.enrolled_origin())) TRY(enroll_corporate_mail());

  for (const auto& id : bot_ids) {
    if (workers_.stopping().stop_requested()) break;
    if (const auto bot = store_.bots().get_bot(id))
      logger.warn_on_failure("could not provision a mailbox", provision_mailbox(*bot));
  }
  return {};
}

Result<ActiveMailbox> Provisioner::obtain_mailbox(const Bot& bot, const std::string& enrolled_origin) const {
  const auto origin = TRY(parse_provisioning_origin(enrolled_origin));
  auto credential = TRY(vault_.installation_credential(origin));
  // Stored before it is sent, so that no mailbox can exist whose password we have lost.
  const auto password = TRY(vault_.ensure_mailbox_password(bot.id));

  std::optional<std::string_view> required_domain;
  // The configured domain binds only the configured service. An installation enrolled with another
  // origin gets no required domain.
  if (default_origin().ok() == enrolled_origin) required_domain = settings_.mail_domain;
  const auto& full_name = bot.professional_profile ? bot.professional_profile->full_name : bot.name;
  auto mailbox = TRY(ProvisioningClient(http_, origin, std::move(credential))
                         .ensure_mailbox(bot.id, full_name, password, required_domain));

  // The mailbox is returned, and so marked active, only after a login with it has worked.
  const MailboxReader reader({mailbox.address, mailbox.mail_host, password}, http_.options(),
                             workers_.stopping());
  TRY(reader.verify_mailbox());
  return mailbox;
}

}  // namespace tavix::corporate_mail

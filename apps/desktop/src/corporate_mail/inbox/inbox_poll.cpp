/*
 * Checks the inbox of each bot with an active mailbox and turns what arrives into threads and
 * missions. Each pass of run_once posts one ingest_inbox task per bot, which first stores new mail
 * and then starts at most one mission. The tasks share running_checks_ and last_failures_, both
 * under mutex_; the store carries the mail from one step to the other.
 */
#include "corporate_mail/inbox/inbox_poll.h"

#include <algorithm>

#include <tavix/base/scope_exit.h>

#include "chat/events.h"
#include "chat/turns.h"
#include "corporate_mail/log.h"
#include "corporate_mail/mail_store.h"
#include "corporate_mail/mailbox_reader.h"
#include "updates/update_gate.h"

namespace tavix::corporate_mail {
namespace {

constexpr auto poll_period = 30s;

}  // namespace

void InboxPoll::start() {
  services_.workers.repeat(services_.store.clock(), poll_period, [this] { run_once(); });
}

void InboxPoll::run_once() {
  const auto bot_ids = MailStore(services_.store).active_mailbox_bots();
  // A failed query skips this pass; the next one asks again.
  if (!bot_ids) return;
  const MutexLock lock(mutex_);
  for (const auto& bot_id : *bot_ids) {
    // insert reports false while an earlier check of this bot is still running, and the bot then
    // sits this pass out.
    if (running_checks_.insert(bot_id).second)
      services_.workers.post([this, bot_id] { ingest_inbox(bot_id); });
  }
}

void InboxPoll::ingest_inbox(const std::string& bot_id) {
  // Runs on every way out, the early return too. Without it the bot would stay marked as running
  // and never be checked again.
  const ScopeExit finished([&] {
    const MutexLock lock(mutex_);
    running_checks_.erase(bot_id);
  });
  const auto taken_in = take_in_new_mail(bot_id);
  // Once the workers are stopping, no mission is started and a read cut short is not logged.
  if (services_.workers.stopping().stop_requested()) return;
  // Mail that is already here gets its mission even while the host is out of reach.
  const auto started = start_email_mission(bot_id);
  // One outcome per check: a failed mission start hides a failed mail check.
  log_if_new(bot_id, started ? taken_in : started);
}

Result<> InboxPoll::take_in_new_mail(const std::string& bot_id) {
  MailStore store(services_.store);
  auto mailbox = TRY(store.require_active_mailbox(bot_id));
  const auto watermarks = TRY(store.inbound_mail_watermarks(bot_id));
  auto account = TRY(services_.vault.load_mailbox_password(bot_id, std::move(mailbox)));
  const MailboxReader reader(std::move(account), services_.network, services_.workers.stopping(),
                             &services_.secrets);

  auto arrived = TRY(reader.check_inbox(watermarks));
  for (auto& mail : arrived) {
    // Done before recording, so the stored title and text hold the concealed form.
    for (auto* text : {&mail.title, &mail.text}) *text = services_.secrets.conceal(*text);
    const auto message = TRY(store.record_inbound_mail(bot_id, mail));
    // Empty when the mail was already recorded or the mailbox is no longer active; then there is
    // nothing to announce.
    if (message) services_.events.emit(chat::activity_event, *message);
  }
  return {};
}

Result<> InboxPoll::start_email_mission(const std::string& bot_id) {
  // A busy bot is no error: its mail waits in the store for a later pass.
  if (std::ranges::count(services_.running.bot_ids(), bot_id) > 0) return {};
  const auto waiting = TRY(MailStore(services_.store).next_unanswered_mail_thread(bot_id));
  if (!waiting) return {};
  // Asked once mail is known to be waiting, so a bot with nothing to do never fails here.
  TRY(services_.gate.require_up_to_date());

  const auto history = TRY(services_.store.messages().chat_history(waiting->thread_id));
  // The first User message supplies the turn's content; a thread without one is an error.
  const auto mail = std::ranges::find(history, MessageRole::User, &Message::role);
  if (mail == history.end()) return fail("Missing email in mission");
  const chat::EmailMission mission{{.uid_validity = waiting->mail.uid_validity, .uid = waiting->mail.uid}};
  TRY(services_.turns.start_turn(
      {.thread_id = waiting->thread_id, .content = mail->content, .kind = mission, .scheduled = true}));
  return {};
}

// A lasting failure would otherwise fill the log, at one line a pass.
void InboxPoll::log_if_new(const std::string& bot_id, const Result<>& outcome) {
  const MutexLock lock(mutex_);
  if (outcome) {
    // Forgetting the failure lets the same one be logged again if it returns after a success.
    // Failures A, A, B give two lines; A, success, A gives two as well.
    last_failures_.erase(bot_id);
  } else if (const auto& failure = outcome.error().message();
             std::exchange(last_failures_[bot_id], failure) != failure) {
    logger.warn("the inbox check of bot {} failed: {}", bot_id, failure);
  }
}

}  // namespace tavix::corporate_mail

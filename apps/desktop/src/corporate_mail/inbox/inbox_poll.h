#pragma once

#include <map>
#include <set>

#include <tavix/base/known_secrets.h>
#include <tavix/base/mutex.h>
#include <tavix/base/workers.h>
#include <tavix/net/network.h>

#include "chat_store/chat_store.h"
#include "corporate_mail/mail_vault.h"

namespace tavix::chat {
class RunningThreads;
class Turns;
}  // namespace tavix::chat

namespace tavix::ipc {
class EventBus;
}

namespace tavix::updates {
class UpdateGate;
}

namespace tavix::corporate_mail {

// All of these outlive the workers' tasks.
struct InboxServices {
  ChatStore& store;
  MailVault vault;
  const net::NetworkOptions& network;
  chat::Turns& turns;
  const chat::RunningThreads& running;
  const updates::UpdateGate& gate;
  ipc::EventBus& events;
  Workers& workers;
  // Taken out of every mail that arrives.
  const KnownSecrets& secrets;
};

// Turns each new mail into a thread, once, and sets an idle bot to the one that has waited longest. Every
// bot is checked on a worker of its own, so a mail host that hangs delays no other.
class InboxPoll {
 public:
  explicit InboxPoll(InboxServices services) : services_(services) {}

  // A pass now and every thirty seconds, until the workers stop.
  void start();
  // Starts a check for each bot that has none running, and waits for none.
  void run_once();

 private:
  void ingest_inbox(const std::string& bot_id);
  Result<> take_in_new_mail(const std::string& bot_id);
  Result<> start_email_mission(const std::string& bot_id);
  void log_if_new(const std::string& bot_id, const Result<>& outcome);

  const InboxServices services_;
  Mutex mutex_;
  std::set<std::string> running_checks_ GUARDED_BY(mutex_);
  std::map<std::string, std::string> last_failures_ GUARDED_BY(mutex_);
};

}  // namespace tavix::corporate_mail

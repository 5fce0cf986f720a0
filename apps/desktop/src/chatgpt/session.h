#pragma once

#include <memory>

#include <tavix/auth_chatgpt/client.h>
#include <tavix/base/mutex.h>

#include "chat_store/chat_store.h"

namespace tavix::chatgpt {

// Owns the program's one sign-in client. It is made at first need, so an installation that never signs in
// gets no host id. Safe on any thread.
class ChatGptSession {
 public:
  ChatGptSession(ChatStore& store, auth_chatgpt::AuthEnvironment environment)
      : store_(store), environment_(std::move(environment)) {}

  const auth_chatgpt::AuthEnvironment& environment() const { return environment_; }

  // After a failure the next call tries again.
  Result<auth_chatgpt::ChatGptAuthClient*> ensure_initialized();
  // Null while nothing has needed it.
  auth_chatgpt::ChatGptAuthClient* existing_client();

  // Nothing when no account is stored.
  Result<std::optional<auth_chatgpt::AccountSummary>> account_status(const std::string& connection_id);

 private:
  ChatStore& store_;
  const auth_chatgpt::AuthEnvironment environment_;
  Mutex mutex_;
  std::unique_ptr<auth_chatgpt::ChatGptAuthClient> client_ GUARDED_BY(mutex_);
};

}  // namespace tavix::chatgpt

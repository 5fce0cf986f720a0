/*
 * Creates the sign-in client on first use, from the host id in the store, and hands out plain
 * pointers to it that stay owned by the session.
 */
#include "chatgpt/session.h"

#include "chatgpt/connection_rows.h"

namespace tavix::chatgpt {

using auth_chatgpt::ChatGptAuthClient;

Result<ChatGptAuthClient*> ChatGptSession::ensure_initialized() {
  const MutexLock lock(mutex_);
  if (!client_) {
    // Either step may return early with `client_` still null, which is what lets a later call
    // retry.
    auto host_id = TRY(stored_host_id(store_));
    client_ = TRY(ChatGptAuthClient::create(environment_, std::move(host_id)));
  }
  return client_.get();
}

ChatGptAuthClient* ChatGptSession::existing_client() {
  const MutexLock lock(mutex_);
  return client_.get();
}

Result<std::optional<auth_chatgpt::AccountSummary>> ChatGptSession::account_status(
    const std::string& connection_id) {
  auto* const client = TRY(ensure_initialized());
  return TRY(client->account_status(connection_id));
}

}  // namespace tavix::chatgpt

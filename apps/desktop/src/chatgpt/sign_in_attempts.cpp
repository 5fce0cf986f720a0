/*
 * Tracks sign-in attempts in memory, from recording through one final outcome to being forgotten.
 * Attempts are dropped only when a new one is recorded, so an old one can still be polled until
 * then.
 */
#include "chatgpt/sign_in_attempts.h"

#include <algorithm>

namespace tavix::chatgpt {
namespace {

constexpr Duration attempt_lifetime = 10min;

}  // namespace

void SignInAttempts::record_attempt(const std::string& attempt_id, const std::string& connection_id) {
  // Takes `mutex_` itself, so it has to run before the lock below.
  cancel_pending_attempts(connection_id);
  const auto now = clock_.now();
  const MutexLock lock(mutex_);
  // An attempt 599 seconds old stays, and one of 600 seconds goes.
  std::erase_if(attempts_, [&](const auto& entry) { return now - entry.second.created >= attempt_lifetime; });
  attempts_[attempt_id] = {.connection_id = connection_id, .created = now};
}

void SignInAttempts::finish_attempt(const std::string& attempt_id, ChatGptSignInStatus outcome) {
  const MutexLock lock(mutex_);
  const auto found = attempts_.find(attempt_id);
  // An outcome for a forgotten or cancelled attempt is ignored without an error.
  if (found != attempts_.end() && found->second.is_pending()) found->second.outcome = std::move(outcome);
}

void SignInAttempts::cancel_pending_attempts(const std::string& connection_id) {
  const MutexLock lock(mutex_);
  for (auto& [id, attempt] : attempts_) {
    if (attempt.is_pending_on(connection_id)) attempt.outcome.status = AttemptStatus::Cancelled;
  }
}

bool SignInAttempts::has_pending_attempt(const std::string& connection_id) {
  const MutexLock lock(mutex_);
  return std::ranges::any_of(attempts_,
                             [&](const auto& entry) { return entry.second.is_pending_on(connection_id); });
}

Result<ChatGptSignInStatus> SignInAttempts::attempt_status(const std::string& attempt_id) {
  const MutexLock lock(mutex_);
  const auto found = attempts_.find(attempt_id);
  // An id that was never recorded gets the same answer.
  if (found == attempts_.end()) return fail("ChatGPT sign-in attempt has expired");
  return found->second.outcome;
}

}  // namespace tavix::chatgpt

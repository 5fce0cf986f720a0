#pragma once

#include <map>
#include <optional>
#include <string>

#include <tavix/base/clock.h>
#include <tavix/base/mutex.h>
#include <tavix/json/record.h>

namespace tavix::chatgpt {

enum class AttemptStatus { Pending, Ready, Error, Cancelled };

constexpr auto enum_names(AttemptStatus) {
  using enum AttemptStatus;
  return names<AttemptStatus>(
      {{Pending, "pending"}, {Ready, "ready"}, {Error, "error"}, {Cancelled, "cancelled"}});
}

struct ChatGptSignInStatus {
  AttemptStatus status = AttemptStatus::Pending;
  std::optional<std::string> error;

  static ChatGptSignInStatus failed(std::string error) { return {AttemptStatus::Error, std::move(error)}; }

  static constexpr auto fields = json::fields("status", &ChatGptSignInStatus::status,  //
                                              "error", &ChatGptSignInStatus::error);
};

// The sign-ins of this run, as the window polls them. Safe on any thread.
class SignInAttempts {
 public:
  explicit SignInAttempts(Clock& clock) : clock_(clock) {}

  // Cancels the connection's earlier attempts, and forgets all that are ten minutes old.
  void record_attempt(const std::string& attempt_id, const std::string& connection_id);
  // Only a pending attempt changes, so the first outcome stands.
  void finish_attempt(const std::string& attempt_id, ChatGptSignInStatus outcome);
  void cancel_pending_attempts(const std::string& connection_id);

  bool has_pending_attempt(const std::string& connection_id);
  Result<ChatGptSignInStatus> attempt_status(const std::string& attempt_id);

 private:
  struct SignInAttempt {
    std::string connection_id;
    Timestamp created;
    ChatGptSignInStatus outcome;

    bool is_pending() const { return outcome.status == AttemptStatus::Pending; }
    bool is_pending_on(const std::string& id) const { return is_pending() && connection_id == id; }
  };

  Clock& clock_;
  Mutex mutex_;
  std::map<std::string, SignInAttempt> attempts_ GUARDED_BY(mutex_);
};

}  // namespace tavix::chatgpt

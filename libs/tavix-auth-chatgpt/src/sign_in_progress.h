#pragma once

#include <tavix/auth_chatgpt/error.h>
#include <tavix/base/function_ref.h>
#include <tavix/base/mutex.h>
#include <tavix/base/wait.h>

namespace tavix::auth_chatgpt {

// Whether one sign-in may go on. Shared by the thread that completes it and those that cancel it.
class SignInProgress {
 public:
  using Save = FunctionRef<AuthResult<>()>;

  SignInProgress(Duration limit, std::stop_token stopping)
      : stop_(std::move(stopping)), wait_(Wait::at_most(limit, stop_.token())) {}

  // Ends with the sign-in.
  const Wait& wait() const { return wait_; }

  AuthResult<> check() const {
    if (wait_.stopped()) return fail_auth(AuthFailure::Cancelled);
    if (wait_.expired()) return fail_auth(AuthFailure::TimedOut);
    return {};
  }

  // False when it is too late.
  bool cancel() {
    const MutexLock lock(mutex_);
    if (!finished_) stop_.request_stop();
    return !finished_;
  }

  // In these two, no cancel can come between the check and the save.
  AuthResult<> unless_cancelled(Save save) {
    const MutexLock lock(mutex_);
    if (wait_.stopped()) return fail_auth(AuthFailure::Cancelled);
    return save();
  }

  AuthResult<> finish(Save save) {
    return unless_cancelled([&]() REQUIRES(mutex_) -> AuthResult<> {
      if (wait_.expired()) return fail_auth(AuthFailure::Cancelled);
      TRY(save());
      finished_ = true;
      return {};
    });
  }

 private:
  LinkedStop stop_;
  const Wait wait_;
  Mutex mutex_;
  bool finished_ GUARDED_BY(mutex_) = false;
};

}  // namespace tavix::auth_chatgpt

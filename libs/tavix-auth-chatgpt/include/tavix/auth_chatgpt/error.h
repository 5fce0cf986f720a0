#pragma once

#include <tavix/base/result.h>

namespace tavix::auth_chatgpt {

enum class AuthFailure {
  CredentialStore,
  DamagedCredentials,
  InvalidRegistration,
  InvalidHostId,
  InvalidConnectionId,
  Unreachable,
  InvalidResponse,
  InvalidConfiguration,
  IdentityUnverified,
  AccountMismatch,
  Cancelled,
  TimedOut,
  CallbackUnavailable,
  Declined,
  SignInRequired,
  PlanNotAuthorized,
  CodeExpired,
  ClientRejected,
  Rejected,
};

// Its text is fixed and never holds a cause, so no token or address can leak through it.
using ChatGptAuthError = ErrorOf<AuthFailure>;

template <typename T = void>
using AuthResult = Result<T, ChatGptAuthError>;

std::unexpected<ChatGptAuthError> fail_auth(AuthFailure kind);
std::unexpected<ChatGptAuthError> fail_rejected(int http_status);

}  // namespace tavix::auth_chatgpt

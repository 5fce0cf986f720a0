/*
 * Turns each kind of authentication failure into an error value with a readable message.
 * fail_auth() pairs a kind with its fixed text, while fail_rejected() adds the HTTP status of an
 * answer that fits no more specific kind. The messages hold no server text and no tokens.
 */
#include <tavix/auth_chatgpt/error.h>

namespace tavix::auth_chatgpt {
namespace {

const char* text_of(AuthFailure kind) {
  using enum AuthFailure;
  // There is no default case, so a compiler that warns about unhandled enumerators can point out a
  // new kind without a text.
  switch (kind) {
    // The two share a text but remain separate kinds: sign_out_account() deletes a damaged entry,
    // but not one that the store failed to deliver.
    case CredentialStore:
    case DamagedCredentials: return "Could not access protected credentials.";
    case InvalidRegistration: return "The saved ChatGPT registration is invalid.";
    case InvalidHostId: return "The ChatGPT host identifier is invalid.";
    case InvalidConnectionId: return "The connection identifier is invalid.";
    case Unreachable: return "Could not reach ChatGPT. Try again.";
    case InvalidResponse: return "ChatGPT returned an invalid authentication response.";
    case InvalidConfiguration: return "The OpenAI authentication configuration could not be verified.";
    case IdentityUnverified: return "The ChatGPT identity could not be verified.";
    case AccountMismatch: return "The selected ChatGPT account does not match this registration.";
    case Cancelled: return "The ChatGPT sign-in was cancelled.";
    case TimedOut: return "ChatGPT sign-in timed out. Try again.";
    case CallbackUnavailable: return "Could not start the local sign-in callback.";
    case Declined: return "ChatGPT sign-in was declined.";
    case SignInRequired: return "Sign in to ChatGPT again.";
    case PlanNotAuthorized: return "ChatGPT plan use is not enabled for this connection.";
    case CodeExpired: return "The ChatGPT authorization code expired. Try signing in again.";
    case ClientRejected: return "The ChatGPT client registration was rejected.";
    // The text below has no full stop because fail_rejected() continues it, for status 403 with "
    // (HTTP 403).".
    case Rejected: break;
  }
  return "ChatGPT rejected the authentication request";
}

}  // namespace

std::unexpected<ChatGptAuthError> fail_auth(AuthFailure kind) {
  return fail(kind, text_of(kind));
}

std::unexpected<ChatGptAuthError> fail_rejected(int http_status) {
  return fail(AuthFailure::Rejected,
              fmt::format("{} (HTTP {}).", text_of(AuthFailure::Rejected), http_status));
}

}  // namespace tavix::auth_chatgpt

// The client's sign-in, from the authorization address to the stored account.
#include <tavix/auth_chatgpt/client.h>
#include <tavix/auth_chatgpt/identifiers.h>
#include <tavix/base/crypto.h>
#include <tavix/base/encoding.h>
#include <tavix/base/uuid.h>

#include "account.h"
#include "callback.h"
#include "issuer.h"

namespace tavix::auth_chatgpt {
namespace {

using enum AuthFailure;

// Without padding, 32 bytes become 43 base64url characters, the shortest code verifier that PKCE
// allows.
constexpr std::size_t random_token_size = 32;

std::string random_token() {
  return encode_base64url(crypto::random_bytes(random_token_size));
}

}  // namespace

// All that one sign-in attempt needs between begin_sign_in() and complete_sign_in(). The random
// members have default initialisers, so each new request gets its own values.
struct SignInRequest {
  std::string connection_id;
  std::string client_id;
  // A connection stays with the account that first signed in on it.
  std::optional<std::string> expected_subject;
  os::Listener listener;
  // The registry holds this only weakly. When the pending sign-in is destroyed its entry expires,
  // and a later begin_sign_in() clears it away.
  std::shared_ptr<SignInProgress> progress;
  // Only the client that registered it can cancel it, so only that one may wait for it.
  const ChatGptAuthClient* owner = nullptr;
  std::string attempt_id = new_id();
  std::string nonce = random_token();
  std::string state = random_token();
  std::string code_verifier = random_token();
  std::string authorize_url;
};

namespace {

net::Parameters authorization_query(const SignInRequest& request, const std::optional<StoredAccount>& account,
                                    const std::string& host_id, const std::string& resource,
                                    PlanConsent consent) {
  // The state comes back with the callback and the nonce in the ID token, which ties both to this
  // attempt. Of the code verifier only the hash is sent; the verifier itself follows in
  // exchange_code(), so an intercepted code is of no use alone.
  net::Parameters query{
      {"client_id", request.client_id},
      {"ext_agent_host_id", host_id},
      {"response_type", "code"},
      {"redirect_uri", redirect_uri(request.listener)},
      {"scope", fmt::format("openid profile email {} resource.invoke {}", offline_scope, plan_scope)},
      {"resource", resource},
      {"state", request.state},
      {"nonce", request.nonce},
      {"code_challenge_method", "S256"},
      {"code_challenge", encode_base64url(crypto::sha256(request.code_verifier))}};
  if (!account) query.emplace_back("agent_name_hint", "tavix");
  // After a sign-out the account has no tokens but may still have its email, so the two hints are
  // added independently.
  if (account && account->tokens) query.emplace_back("id_token_hint", account->tokens->id_token);
  if (account && account->email) query.emplace_back("login_hint", *account->email);
  if (consent == PlanConsent::Ask) query.emplace_back("prompt", "consent");
  return query;
}

AuthResult<TokenSet> first_tokens(const TokenReply& reply, const std::string& nonce) {
  TokenSet tokens{.access_token = reply.access_token,
                  .refresh_token = reply.refresh_token,
                  .id_token = reply.id_token.value_or(""),
                  .nonce = nonce,
                  .expires_at = reply.expires_at,
                  .scopes = split_scopes(reply.scope.value_or(""))};
  // If offline access was granted, a refresh token must have come with it. Without that scope its
  // absence is accepted, and the access token is used until it expires.
  if (tokens.grants(offline_scope) && !tokens.refresh_token) return fail_auth(InvalidResponse);
  return tokens;
}

}  // namespace

PendingSignIn::PendingSignIn(std::unique_ptr<SignInRequest> request) : request_(std::move(request)) {}
PendingSignIn::PendingSignIn(PendingSignIn&&) noexcept = default;
// Defined here because destroying the unique_ptr needs the complete SignInRequest.
PendingSignIn::~PendingSignIn() = default;

// Like authorize_url(), not to be called on a moved-from object, whose request_ is null.
const std::string& PendingSignIn::attempt_id() const {
  return request_->attempt_id;
}

const std::string& PendingSignIn::authorize_url() const {
  return request_->authorize_url;
}

AuthResult<PendingSignIn> ChatGptAuthClient::begin_sign_in(const std::string& connection_id,
                                                           PlanConsent consent) {
  const auto lock = TRY(account_lock(connection_id));
  // A new attempt replaces earlier ones on the connection. It happens under the account's lock, so
  // the account loaded next cannot be changed by them any more.
  cancel_connection_sign_ins(connection_id);
  const auto account = TRY(load_account(connection_id));
  const auto discovery = TRY(issuer_->fetch_discovery());
  auto listener = os::Listener::on_loopback();
  if (!listener) return fail_auth(CallbackUnavailable);

  auto request = std::make_unique<SignInRequest>(SignInRequest{
      .connection_id = connection_id,
      .client_id = account ? account->client_id : std::string(placeholder_client_id),
      .expected_subject = account ? account->subject : std::nullopt,
      .listener = std::move(*listener),
      .progress = std::make_shared<SignInProgress>(environment_.sign_in_limit, environment_.stopping),
      .owner = this});
  const auto query = authorization_query(*request, account, host_id_, environment_.api_base, consent);
  request->authorize_url = discovery.authorization_endpoint + '?' + net::encode_form(query);

  const MutexLock registry_lock(mutex_);
  // Entries whose sign-in is gone are dropped here, which keeps the registry from growing with
  // abandoned attempts.
  std::erase_if(sign_ins_, [](const auto& entry) { return entry.second.progress.expired(); });
  sign_ins_[request->attempt_id] = {connection_id, request->progress};
  return PendingSignIn(std::move(request));
}

AuthResult<AccountSummary> ChatGptAuthClient::complete_sign_in(PendingSignIn pending) {
  auto& request = *pending.request_;
  if (request.owner != this) return fail_auth(Cancelled);
  auto& progress = *request.progress;
  // The wait for the browser happens without the account's lock, so tokens can still be read, and
  // a sign-out or a newer attempt can cancel this one.
  const auto grant =
      TRY(serve_sign_in_callback(request.listener, {request.state, request.client_id}, progress));

  const auto lock = TRY(account_lock(request.connection_id));
  // The attempt may have been cancelled while this thread waited for the lock, for example by a
  // sign-out that held it.
  TRY(progress.check());
  auto account = TRY(registration_for(request, grant.client_id));
  const auto reply = TRY(issuer_->exchange_code(grant.client_id, grant.code, request.code_verifier,
                                                redirect_uri(request.listener)));
  // cancel_sign_in() does not take the account's lock, so a cancel can also arrive during the
  // exchange.
  TRY(progress.check());

  if (!reply.id_token) return fail_auth(IdentityUnverified);
  const auto identity = TRY(issuer_->validate_id_token(
      *reply.id_token,
      {.client_id = grant.client_id, .nonce = request.nonce, .access_token = reply.access_token}));
  // A first sign-in has no subject yet and accepts whichever account was chosen. Later ones must
  // return the same subject.
  if (account.subject && account.subject != identity.subject) return fail_auth(AccountMismatch);

  account.subject = identity.subject;
  account.email = identity.email;
  account.tokens = TRY(first_tokens(reply, request.nonce));
  // The save runs inside finish(), and only its success makes the sign-in complete. Until then the
  // new tokens exist only in memory.
  TRY(progress.finish([&] { return save_account(request.connection_id, account); }));
  return account_summary(account);
}

// A new client id is stored at once: it stays assigned even if the rest of this sign-in fails.
AuthResult<StoredAccount> ChatGptAuthClient::registration_for(SignInRequest& request,
                                                              const std::string& client_id) {
  if (auto stored = TRY(load_account(request.connection_id))) {
    // The stored entry must still match the callback's client id and the subject seen at the
    // start. If another account has signed in since, this attempt must not overwrite it.
    if (stored->client_id != client_id || stored->subject != request.expected_subject)
      return fail_auth(AccountMismatch);
    return std::move(*stored);
  }
  // The attempt began with a registered client id, but nothing is stored now, so the account was
  // removed meanwhile and must not be brought back.
  if (request.client_id != placeholder_client_id) return fail_auth(AccountMismatch);
  StoredAccount registered{.host_id = host_id_, .client_id = client_id, .issuer = environment_.issuer};
  // A cancelled attempt must not leave a registration behind, so the save goes through the
  // progress object.
  TRY(request.progress->unless_cancelled([&] { return save_account(request.connection_id, registered); }));
  return registered;
}

bool ChatGptAuthClient::cancel_sign_in(const std::string& attempt_id) {
  MutexLock lock(mutex_);
  const auto found = sign_ins_.find(attempt_id);
  // Locking the weak pointer gives a share in the progress, which keeps it alive after the mutex
  // is released. An unknown attempt and a finished one that is gone both give null, and the result
  // is false.
  const auto progress = found == sign_ins_.end() ? nullptr : found->second.progress.lock();
  // A cancel waits for a save in progress, and that for the keyring.
  lock.unlock();
  return progress && progress->cancel();
}

// Its callers hold the account's lock, so none of these sign-ins is saving.
void ChatGptAuthClient::cancel_connection_sign_ins(const std::string& connection_id) {
  const MutexLock lock(mutex_);
  for (const auto& [attempt_id, sign_in] : sign_ins_) {
    const auto progress = sign_in.progress.lock();
    if (progress && sign_in.connection_id == connection_id) progress->cancel();
  }
}

}  // namespace tavix::auth_chatgpt

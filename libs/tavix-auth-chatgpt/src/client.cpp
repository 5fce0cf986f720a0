// The client's care of a stored account: its status, its tokens and its end.
#include <tavix/auth_chatgpt/client.h>
#include <tavix/auth_chatgpt/identifiers.h>
#include <tavix/base/crypto.h>

#include "account.h"
#include "issuer.h"

namespace tavix::auth_chatgpt {
namespace {

using enum AuthFailure;

// A token this close to its expiry is renewed ahead of time, so that the caller gets one with some
// life left.
constexpr std::uint64_t refresh_margin_seconds = 60;

// A token that cannot be renewed is used to its last second.
bool is_fresh(const TokenSet& tokens, std::uint64_t now) {
  // With a refresh token and expires_at at 1000, the token is fresh up to 939, since 940 + 60 is
  // not below 1000. Without one it is fresh up to 999.
  return now + (tokens.refresh_token ? refresh_margin_seconds : 0) < tokens.expires_at;
}

// Changes the account in memory only. refresh() saves it after success, so a reply refused halfway
// leaves the stored entry as it was.
AuthResult<> apply_token_refresh(IssuerClient& issuer, StoredAccount& account, const TokenReply& reply) {
  auto& tokens = *account.tokens;
  if (reply.id_token) {
    // The nonce is the one that first_tokens() kept from the sign-in. A reply without an ID token
    // skips this block, and the known identity stands.
    const auto identity =
        TRY(issuer.validate_id_token(*reply.id_token, {.client_id = account.client_id,
                                                       .nonce = tokens.nonce,
                                                       .nonce_required = false,
                                                       .access_token = reply.access_token}));
    // An account that has no subject fails here too, as an empty optional does not equal a string.
    if (account.subject != identity.subject) return fail_auth(AccountMismatch);
    account.email = identity.email;
    tokens.id_token = *reply.id_token;
  }
  // The old refresh token is spent by now, so without a successor there would be nothing to renew
  // with.
  if (!reply.refresh_token) return fail_auth(InvalidResponse);
  tokens.access_token = reply.access_token;
  tokens.refresh_token = reply.refresh_token;
  tokens.expires_at = reply.expires_at;
  // A reply that leaves the scope out means that it has not changed, so the old list stays.
  if (reply.scope) tokens.scopes = split_scopes(*reply.scope);
  return {};
}

}  // namespace

AuthResult<std::unique_ptr<ChatGptAuthClient>> ChatGptAuthClient::create(AuthEnvironment environment,
                                                                         std::string host_id) {
  if (!is_host_id(host_id)) return fail_auth(InvalidHostId);
  return std::unique_ptr<ChatGptAuthClient>(
      new ChatGptAuthClient(std::move(environment), std::move(host_id)));
}

// IssuerClient keeps a reference to what it is given. It gets the member, which lives on in the
// client, and not the parameter, which has been moved from.
ChatGptAuthClient::ChatGptAuthClient(AuthEnvironment environment, std::string host_id)
    : environment_(std::move(environment)),
      host_id_(std::move(host_id)),
      issuer_(std::make_unique<IssuerClient>(environment_)) {}

ChatGptAuthClient::~ChatGptAuthClient() = default;

// Loading, saving and deleting an account take no lock themselves. Callers hold this one from
// their first read to their last write, or two of them could overwrite each other's tokens.
AuthResult<std::unique_lock<std::mutex>> ChatGptAuthClient::account_lock(const std::string& connection_id) {
  if (!is_connection_id(connection_id)) return fail_auth(InvalidConnectionId);
  MutexLock map_lock(mutex_);
  auto& account_mutex = account_locks_[connection_id];
  // Released before the wait for the account. If it were kept, a holder of the account's lock that
  // needs mutex_, as cancel_connection_sign_ins() does, would deadlock with this thread.
  map_lock.unlock();
  return std::unique_lock(account_mutex);
}

AuthResult<std::optional<StoredAccount>> ChatGptAuthClient::load_account(const std::string& connection_id) {
  const auto text = environment_.vault.load(connection_id);
  if (!text)
    return fail_auth(text.error().kind() == VaultFailure::Damaged ? DamagedCredentials : CredentialStore);
  // Nothing stored is a success with an empty value, which callers tell apart from an entry that
  // cannot be read.
  if (!text->has_value()) return std::nullopt;
  return TRY(read_stored_account(**text, host_id_, environment_.issuer));
}

AuthResult<> ChatGptAuthClient::save_account(const std::string& connection_id, const StoredAccount& account) {
  if (!environment_.vault.save(connection_id, json::write(account))) return fail_auth(CredentialStore);
  return {};
}

AuthResult<> ChatGptAuthClient::delete_account(const std::string& connection_id) {
  if (!environment_.vault.remove(connection_id)) return fail_auth(CredentialStore);
  return {};
}

AuthResult<std::optional<AccountSummary>> ChatGptAuthClient::account_status(
    const std::string& connection_id) {
  const auto lock = TRY(account_lock(connection_id));
  const auto account = TRY(load_account(connection_id));
  if (!account) return std::nullopt;
  return account_summary(*account);
}

AuthResult<std::string> ChatGptAuthClient::access_token(const std::string& connection_id) {
  return valid_access_token(connection_id, std::nullopt);
}

AuthResult<std::string> ChatGptAuthClient::access_token_after_rejection(const std::string& connection_id,
                                                                        std::string_view rejected) {
  return valid_access_token(connection_id, rejected);
}

// The lock is held across the refresh: a refresh token works once, and those who waited find the new tokens.
AuthResult<std::string> ChatGptAuthClient::valid_access_token(const std::string& connection_id,
                                                              std::optional<std::string_view> rejected) {
  const auto lock = TRY(account_lock(connection_id));
  auto account = TRY(load_account(connection_id));
  if (!account || !account->tokens) return fail_auth(SignInRequired);
  // Refers to the optional inside account, so after refresh() the check and the return below see
  // the renewed tokens.
  const auto& tokens = account->tokens;
  if (!tokens->grants(plan_scope)) return fail_auth(PlanNotAuthorized);

  // Only a rejection of the token still stored forces a renewal. If a caller reports A while B is
  // stored, A has been replaced already, and B is returned as long as it is fresh.
  const bool was_rejected = rejected && crypto::equal_secrets(*rejected, tokens->access_token);
  if (was_rejected || !is_fresh(*tokens, token_time(environment_.clock))) {
    TRY(refresh(connection_id, *account));
    // The refresh may have brought a new list of scopes, so the earlier check no longer counts.
    if (!tokens->grants(plan_scope)) return fail_auth(PlanNotAuthorized);
  }
  return tokens->access_token;
}

AuthResult<> ChatGptAuthClient::refresh(const std::string& connection_id, StoredAccount& account) {
  if (const auto& refresh_token = account.tokens->refresh_token) {
    const auto reply = issuer_->refresh_tokens(account.client_id, *refresh_token);
    if (reply) {
      TRY(apply_token_refresh(*issuer_, account, *reply));
      return save_account(connection_id, account);
    }
    // Other failures, such as an unreachable issuer, leave the stored tokens alone, so a later
    // call can try again.
    if (reply.error().kind() != SignInRequired) return fail(reply.error());
  }
  // Reached when there is no refresh token or the issuer refuses it for good. Only the tokens go:
  // the client id and subject stay for the next sign-in.
  account.tokens.reset();
  TRY(save_account(connection_id, account));
  return fail_auth(SignInRequired);
}

AuthResult<bool> ChatGptAuthClient::sign_out(const std::string& connection_id) {
  const auto lock = TRY(account_lock(connection_id));
  return sign_out_account(connection_id);
}

AuthResult<bool> ChatGptAuthClient::remove_account(const std::string& connection_id) {
  const auto lock = TRY(account_lock(connection_id));
  // Has to come before the deletion, because revoking needs the stored client id and refresh
  // token. An unconfirmed revocation does not stop the deletion and shows only in the result.
  const bool revoked = TRY(sign_out_account(connection_id));
  TRY(delete_account(connection_id));
  return revoked;
}

// The caller holds the account's lock. The result is true when there was nothing to revoke or the
// issuer confirmed it, and false when a refresh token may still be valid there.
AuthResult<bool> ChatGptAuthClient::sign_out_account(const std::string& connection_id) {
  cancel_connection_sign_ins(connection_id);
  auto loaded = load_account(connection_id);
  // Left in place, an entry that cannot be read would bar this connection for good.
  if (!loaded &&
      (loaded.error().kind() == DamagedCredentials || loaded.error().kind() == InvalidRegistration)) {
    TRY(delete_account(connection_id));
    return false;
  }
  auto account = TRY(std::move(loaded));
  if (!account) return true;

  // The tokens leave the vault before the issuer is asked, so a failed revocation cannot keep the
  // account signed in here. If the save fails, nothing is revoked.
  const auto tokens = std::exchange(account->tokens, std::nullopt);
  TRY(save_account(connection_id, *account));
  if (!tokens || !tokens->refresh_token) return true;
  return issuer_->revoke_refresh_token(account->client_id, *tokens->refresh_token);
}

}  // namespace tavix::auth_chatgpt

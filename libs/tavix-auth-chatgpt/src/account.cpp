#include "account.h"

#include <algorithm>

#include <tavix/auth_chatgpt/identifiers.h>
#include <tavix/base/text.h>

namespace tavix::auth_chatgpt {
namespace {

bool is_whole(const TokenSet& tokens) {
  return !tokens.access_token.empty() && !tokens.id_token.empty() && !tokens.nonce.empty() &&
         tokens.refresh_token != "";
}

bool is_whole(const StoredAccount& account) {
  if (account.version != StoredAccount::current_version || !is_assigned_client_id(account.client_id))
    return false;
  if (!account.subject) return !account.tokens;
  return !text::is_blank(*account.subject) && (!account.tokens || is_whole(*account.tokens));
}

}  // namespace

bool TokenSet::grants(std::string_view scope) const {
  return std::ranges::find(scopes, scope) != scopes.end();
}

AuthResult<StoredAccount> read_stored_account(std::string_view text, std::string_view host_id,
                                              std::string_view issuer) {
  auto account = json::read<StoredAccount>(text);
  if (!account || !is_whole(*account) || account->host_id != host_id || account->issuer != issuer) {
    return fail_auth(AuthFailure::InvalidRegistration);
  }
  return std::move(*account);
}

AccountSummary account_summary(const StoredAccount& account) {
  AccountSummary summary{.client_id = account.client_id, .subject = account.subject, .email = account.email};
  if (account.tokens) {
    summary.signed_in = true;
    summary.plan_authorized = account.tokens->grants(plan_scope);
    summary.expires_at = account.tokens->expires_at;
  }
  return summary;
}

std::vector<std::string> split_scopes(std::string_view text) {
  const auto pieces = text::split_whitespace(text);
  return {pieces.begin(), pieces.end()};
}

std::uint64_t token_time(Clock& clock) {
  return static_cast<std::uint64_t>(std::max<std::int64_t>(unix_seconds(clock.now()), 0));
}

}  // namespace tavix::auth_chatgpt

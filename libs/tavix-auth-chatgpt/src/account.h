// A connection's account, as the vault keeps it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tavix/auth_chatgpt/client.h>
#include <tavix/json/record.h>

namespace tavix::auth_chatgpt {

inline constexpr std::string_view plan_scope = "chatgpt.tokens.use.direct";
inline constexpr std::string_view offline_scope = "offline_access";

struct TokenSet {
  std::string access_token;
  std::optional<std::string> refresh_token;
  std::string id_token;
  // Of the sign-in that made the set.
  std::string nonce;
  std::uint64_t expires_at = 0;
  std::vector<std::string> scopes;

  bool grants(std::string_view scope) const;

  static constexpr auto fields = json::fields("access_token", &TokenSet::access_token,    //
                                              "refresh_token", &TokenSet::refresh_token,  //
                                              "id_token", &TokenSet::id_token,            //
                                              "nonce", &TokenSet::nonce,                  //
                                              "expires_at", &TokenSet::expires_at,        //
                                              "scopes", &TokenSet::scopes);
};

// Registered (neither subject nor tokens), signed in (both) or signed out (only the subject).
struct StoredAccount {
  static constexpr std::uint8_t current_version = 1;

  std::uint8_t version = current_version;
  std::string host_id;
  std::string client_id;
  std::string issuer;
  std::optional<std::string> subject;
  std::optional<std::string> email;
  std::optional<TokenSet> tokens;

  static constexpr auto fields = json::fields("version", &StoredAccount::version,      //
                                              "host_id", &StoredAccount::host_id,      //
                                              "client_id", &StoredAccount::client_id,  //
                                              "issuer", &StoredAccount::issuer,        //
                                              "subject", &StoredAccount::subject,      //
                                              "email", &StoredAccount::email,          //
                                              "tokens", &StoredAccount::tokens);
};

// Accepts only a whole account of this installation at this issuer.
AuthResult<StoredAccount> read_stored_account(std::string_view text, std::string_view host_id,
                                              std::string_view issuer);

AccountSummary account_summary(const StoredAccount& account);

std::vector<std::string> split_scopes(std::string_view text);

// As tokens count time: whole seconds, and none before 1970.
std::uint64_t token_time(Clock& clock);

}  // namespace tavix::auth_chatgpt

// Every request to the issuer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tavix/auth_chatgpt/client.h>
#include <tavix/base/mutex.h>
#include <tavix/json/record.h>
#include <tavix/net/url.h>

#include "id_token.h"

namespace tavix::auth_chatgpt {

// The issuer's OpenID configuration. Its endpoints are https addresses on the issuer's host, with no query.
struct Discovery {
  std::string issuer;
  std::string authorization_endpoint;
  std::string token_endpoint;
  std::string revocation_endpoint;
  std::string jwks_uri;
  std::vector<std::string> signing_algorithms;

  static constexpr auto fields =
      json::fields("issuer", &Discovery::issuer,                                  //
                   "authorization_endpoint", &Discovery::authorization_endpoint,  //
                   "token_endpoint", &Discovery::token_endpoint,                  //
                   "revocation_endpoint", &Discovery::revocation_endpoint,        //
                   "jwks_uri", &Discovery::jwks_uri,                              //
                   "id_token_signing_alg_values_supported", &Discovery::signing_algorithms);
};

struct TokenReply {
  std::string access_token;
  std::string token_type;
  std::uint64_t expires_in = 0;
  std::optional<std::string> refresh_token;
  std::optional<std::string> id_token;
  std::optional<std::string> scope;
  // Worked out when the reply arrives.
  std::uint64_t expires_at = 0;

  static constexpr auto fields = json::fields("access_token", &TokenReply::access_token,    //
                                              "token_type", &TokenReply::token_type,        //
                                              "expires_in", &TokenReply::expires_in,        //
                                              "refresh_token", &TokenReply::refresh_token,  //
                                              "id_token", &TokenReply::id_token,            //
                                              "scope", &TokenReply::scope);
};

// Calls block and are safe on any thread. Callers that need the same document wait for one fetch of it.
class IssuerClient {
 public:
  explicit IssuerClient(const AuthEnvironment& environment) : environment_(environment) {}

  // Kept for good once it has been accepted.
  AuthResult<Discovery> fetch_discovery();

  AuthResult<TokenReply> exchange_code(const std::string& client_id, const std::string& code,
                                       const std::string& code_verifier, const std::string& redirect_uri);
  // SignInRequired means that the token is refused for good.
  AuthResult<TokenReply> refresh_tokens(const std::string& client_id, const std::string& refresh_token);
  // Whether the issuer confirmed it.
  bool revoke_refresh_token(const std::string& client_id, const std::string& refresh_token);

  AuthResult<VerifiedIdentity> validate_id_token(std::string_view text, const ExpectedIdentity& expected);

 private:
  enum class Grant { Code, Refresh };

  AuthResult<TokenReply> request_tokens(Grant grant, net::Parameters form);
  AuthResult<SigningKey> signing_key(std::string_view key_id);

  const AuthEnvironment& environment_;

  Mutex discovery_mutex_;
  std::optional<Discovery> discovery_ GUARDED_BY(discovery_mutex_);

  Mutex keys_mutex_;
  json::Value key_set_ GUARDED_BY(keys_mutex_);
  Timestamp key_set_expiry_ GUARDED_BY(keys_mutex_);
};

}  // namespace tavix::auth_chatgpt

// The check of an OpenID ID token. Nothing here touches the network.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <tavix/auth_chatgpt/error.h>
#include <tavix/json/value.h>

namespace tavix::auth_chatgpt {

inline constexpr std::string_view signing_algorithm = "RS256";

// An RSA public key, as big-endian numbers.
struct SigningKey {
  std::string modulus;
  std::string exponent;
};

// Nothing when the JWK set does not have exactly one such key, and a failure when it is unusable.
AuthResult<std::optional<SigningKey>> select_signing_key(const json::Value& key_set, std::string_view key_id);

struct ExpectedIdentity {
  std::string_view client_id;
  std::string_view nonce;
  // The token of a refresh may leave it out.
  bool nonce_required = true;
  // The one that was issued with the ID token.
  std::string_view access_token;
};

struct VerifiedIdentity {
  std::string subject;
  std::optional<std::string> email;
};

// A compact JWT whose claims are out of reach until its signature has been checked.
class IdToken {
 public:
  static AuthResult<IdToken> parse(std::string_view text);

  const std::string& key_id() const { return key_id_; }

  AuthResult<VerifiedIdentity> verify(const SigningKey& key, std::string_view issuer,
                                      const ExpectedIdentity& expected, std::uint64_t now) const;

 private:
  IdToken() = default;

  std::string key_id_;
  std::string signed_text_;
  std::string payload_;
  std::string signature_;
};

}  // namespace tavix::auth_chatgpt

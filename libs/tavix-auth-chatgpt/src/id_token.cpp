/*
 * Checks that an ID token was signed by the issuer and describes the expected sign-in.
 * IdToken::parse() splits and decodes the text, its key id lets select_signing_key() pick a key
 * from the issuer's set, and verify() then tests the signature first and the claims after it.
 * Failed checks end in the same IdentityUnverified error, whichever of them it was. The current
 * time and the expected values are passed in, so the result depends on the arguments alone.
 */
#include "id_token.h"

#include <algorithm>

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <tavix/base/c_handle.h>
#include <tavix/base/crypto.h>
#include <tavix/base/encoding.h>
#include <tavix/base/text.h>
#include <tavix/json/record.h>

namespace tavix::auth_chatgpt {
namespace {

constexpr std::uint64_t leeway_seconds = 5;
constexpr std::size_t access_token_hash_size = 16;

struct Header {
  std::string algorithm;
  std::string key_id;

  static constexpr auto fields = json::fields("alg", &Header::algorithm, "kid", &Header::key_id);
};

struct Claims {
  std::string issuer;
  std::string subject;
  // Kept as raw JSON because an audience may be one string or an array of strings. is_meant_for()
  // deals with both.
  json::Value audience;
  std::uint64_t expires_at = 0;
  std::uint64_t issued_at = 0;
  std::optional<std::uint64_t> not_before;
  std::optional<std::string> nonce;
  std::optional<std::string> authorized_party;
  std::optional<std::string> email;
  std::optional<std::string> access_token_hash;

  static constexpr auto fields = json::fields("iss", &Claims::issuer,            //
                                              "sub", &Claims::subject,           //
                                              "aud", &Claims::audience,          //
                                              "exp", &Claims::expires_at,        //
                                              "iat", &Claims::issued_at,         //
                                              "nbf", &Claims::not_before,        //
                                              "nonce", &Claims::nonce,           //
                                              "azp", &Claims::authorized_party,  //
                                              "email", &Claims::email,           //
                                              "at_hash", &Claims::access_token_hash);
};

auto unverified() {
  return fail_auth(AuthFailure::IdentityUnverified);
}

// Empty parts are refused like badly encoded ones, so no later step meets an empty payload,
// signature, modulus or exponent.
AuthResult<std::string> decode_part(std::string_view text) {
  auto bytes = decode_base64url(text);
  if (!bytes || bytes->empty()) return unverified();
  return std::move(*bytes);
}

const unsigned char* bytes_of(std::string_view text) {
  return reinterpret_cast<const unsigned char*>(text.data());
}

using Number = CHandle<BIGNUM, BN_free>;
using PublicKey = CHandle<EVP_PKEY, EVP_PKEY_free>;

Number to_number(std::string_view big_endian) {
  return Number(BN_bin2bn(bytes_of(big_endian), static_cast<int>(big_endian.size()), nullptr));
}

// Null after a failure.
PublicKey import_key(const SigningKey& key) {
  const auto modulus = to_number(key.modulus);
  const auto exponent = to_number(key.exponent);
  const CHandle<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free> builder(OSSL_PARAM_BLD_new());
  if (!modulus || !exponent || !builder ||
      OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_N, modulus.get()) != 1 ||
      OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_E, exponent.get()) != 1) {
    return nullptr;
  }
  // The builder only refers to the two numbers until this call copies them, so modulus and
  // exponent must still be alive here.
  const CHandle<OSSL_PARAM, OSSL_PARAM_free> parameters(OSSL_PARAM_BLD_to_param(builder.get()));
  const CHandle<EVP_PKEY_CTX, EVP_PKEY_CTX_free> context(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
  EVP_PKEY* imported = nullptr;
  if (parameters && context && EVP_PKEY_fromdata_init(context.get()) == 1) {
    EVP_PKEY_fromdata(context.get(), &imported, EVP_PKEY_PUBLIC_KEY, parameters.get());
  }
  return PublicKey(imported);
}

bool is_signed_by(const SigningKey& key, std::string_view message, std::string_view signature) {
  const auto public_key = import_key(key);
  const CHandle<EVP_MD_CTX, EVP_MD_CTX_free> context(EVP_MD_CTX_new());
  // SHA-256 with an RSA key and OpenSSL's default PKCS #1 v1.5 padding is what RS256 stands for.
  // The verify call can also return a negative number on an error, so only 1 counts as a match.
  const bool valid =
      public_key && context &&
      EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, public_key.get()) == 1 &&
      EVP_DigestVerify(context.get(), bytes_of(signature), signature.size(), bytes_of(message),
                       message.size()) == 1;
  // What is left in the thread's queue would be taken for a failure of its next TLS call.
  ERR_clear_error();
  return valid;
}

// The client must be the audience or one of several. An authorized party, if named, must be the
// client as well; without one a single audience is required. For client "a", ["a"] passes, while
// ["a", "b"] passes only with "a" as the authorized party.
bool is_meant_for(const Claims& claims, std::string_view client_id) {
  const auto is_client = [&](const json::Value& entry) { return entry.as_string() == client_id; };
  const auto audiences = claims.audience.elements();
  if (!is_client(claims.audience) && std::ranges::none_of(audiences, is_client)) return false;
  if (!std::ranges::all_of(audiences, &json::Value::is_string)) return false;
  return claims.authorized_party ? *claims.authorized_party == client_id : audiences.size() < 2;
}

bool is_current(const Claims& claims, std::uint64_t now) {
  // The minimum keeps the subtraction from wrapping: at now = 3 the result is 0. At now = 1000, an
  // expiry of 995 still passes and 994 does not, and a token may be issued as late as 1005.
  const auto earliest = now - std::min(now, leeway_seconds);
  const auto latest = now + leeway_seconds;
  return claims.expires_at >= earliest && claims.expires_at > claims.issued_at &&
         claims.issued_at <= latest && claims.not_before.value_or(0) <= latest;
}

bool answers(const Claims& claims, const ExpectedIdentity& expected) {
  // A nonce that is present must match even where it is not required. nonce_required decides only
  // what happens when it is missing.
  if (claims.nonce ? !crypto::equal_secrets(*claims.nonce, expected.nonce) : expected.nonce_required)
    return false;
  if (!claims.access_token_hash) return true;
  // The claim holds the left half of the access token's SHA-256 hash, 16 of 32 bytes, in
  // base64url. It ties the two tokens together, so an ID token cannot be paired with another
  // access token.
  const auto hash = crypto::sha256(expected.access_token).substr(0, access_token_hash_size);
  return crypto::equal_secrets(*claims.access_token_hash, encode_base64url(hash));
}

bool is_absent_or(const json::Value* member, std::string_view wanted) {
  return !member || member->as_string() == wanted;
}

}  // namespace

AuthResult<std::optional<SigningKey>> select_signing_key(const json::Value& key_set,
                                                         std::string_view key_id) {
  const auto keys = key_set["keys"].elements();
  const auto is_wanted = [&](const json::Value& key) { return key["kid"].as_string() == key_id; };
  // Two keys with the same id are as useless as none, since either could be meant. The empty
  // result lets signing_key() fetch a newer set, whereas a failure ends the check at once.
  if (std::ranges::count_if(keys, is_wanted) != 1) return std::nullopt;

  const auto& key = *std::ranges::find_if(keys, is_wanted);
  // A JWK may omit its use and algorithm, but if they are given they must allow RS256 signatures.
  if (key["kty"] != "RSA" || !is_absent_or(key.find("use"), "sig") ||
      !is_absent_or(key.find("alg"), signing_algorithm)) {
    return unverified();
  }
  if (!key["n"].is_string() || !key["e"].is_string()) return std::nullopt;
  auto modulus = TRY(decode_part(key["n"].string_or()));
  auto exponent = TRY(decode_part(key["e"].string_or()));
  return SigningKey{std::move(modulus), std::move(exponent)};
}

AuthResult<IdToken> IdToken::parse(std::string_view text) {
  const auto parts = text::split(text, ".");
  if (parts.size() != 3) return unverified();
  const auto header = json::read<Header>(TRY(decode_part(parts[0])));
  // The algorithm is fixed here and not left to the token, so a header that asks for "none" or an
  // HMAC goes no further.
  if (!header || header->algorithm != signing_algorithm) return unverified();

  IdToken token;
  token.key_id_ = header->key_id;
  // The signature covers the encoded text up to the last dot, not the decoded bytes: for a.b.c
  // that is a.b.
  token.signed_text_ = text.substr(0, text.rfind('.'));
  token.payload_ = TRY(decode_part(parts[1]));
  token.signature_ = TRY(decode_part(parts[2]));
  return token;
}

AuthResult<VerifiedIdentity> IdToken::verify(const SigningKey& key, std::string_view issuer,
                                             const ExpectedIdentity& expected, std::uint64_t now) const {
  // Has to stay first: until the signature holds, the payload could come from anyone, so it is not
  // even parsed.
  if (!is_signed_by(key, signed_text_, signature_)) return unverified();
  const auto claims = json::read<Claims>(payload_);
  if (!claims || claims->issuer != issuer || text::is_blank(claims->subject) ||
      !is_meant_for(*claims, expected.client_id) || !is_current(*claims, now) ||
      !answers(*claims, expected)) {
    return unverified();
  }
  return VerifiedIdentity{.subject = claims->subject, .email = claims->email};
}

}  // namespace tavix::auth_chatgpt

/*
 * Turns the secrets and nonces of a pairing or session into proofs, keys and sealed packets. Both
 * ends must build the signed texts byte for byte alike, so their order, dots and endings are part
 * of the protocol.
 */
#include "mobile/cryptography.h"

#include <tavix/base/big_endian.h>
#include <tavix/base/crypto.h>
#include <tavix/base/encoding.h>

namespace tavix::mobile {
namespace {

constexpr std::size_t nonce_size = 24;

// A dot cannot occur in base64url, so two different pairs of valid nonces never join to the same
// text.
std::string joined(const Nonces& nonces) {
  return fmt::format("{}.{}", nonces.client, nonces.server);
}

}  // namespace

std::string new_nonce() {
  return encode_base64url(crypto::random_bytes(nonce_size));
}

bool is_nonce(std::string_view text) {
  const auto bytes = decode_base64url(text);
  return bytes && bytes->size() == nonce_size;
}

namespace proof_text {

std::string pair(std::string_view invite, std::string_view client_nonce) {
  return fmt::format("{}.{}", invite, client_nonce);
}

std::string pair_challenge(std::string_view invite, const Nonces& nonces) {
  return fmt::format("{}.{}.desktop", invite, joined(nonces));
}

std::string auth_challenge(const Nonces& nonces) {
  return joined(nonces) + ".desktop";
}

// The ending differs from the challenge's, so the desktop's own proof cannot be sent back as the
// phone's answer.
std::string auth_response(const Nonces& nonces) {
  return joined(nonces) + ".mobile";
}

std::string revoked(std::string_view client_nonce) {
  return fmt::format("{}.revoked", client_nonce);
}

}  // namespace proof_text

std::string sign_proof(std::string_view key, std::string_view text) {
  return encode_base64url(crypto::hmac_sha256(key, text));
}

// Compares encoded texts, so the proof must be spelled exactly as sign_proof() writes it.
bool verify_proof(std::string_view key, std::string_view text, std::string_view proof) {
  return crypto::equal_secrets(sign_proof(key, text), proof);
}

std::string verification_code(std::string_view invitation_secret, const Nonces& nonces) {
  const auto tag = crypto::hmac_sha256(invitation_secret, joined(nonces) + ".verify");
  // The tag's leading bytes, read as a number, keep their last six decimal digits: 1000007 gives
  // "000007", with the zeros padded in.
  return fmt::format("{:06}", read_big_endian<std::uint32_t>(tag) % 1'000'000);
}

// Different labels give different keys from the same secret and nonces, so both directions can use
// the same sequence numbers without repeating a key and iv.
std::string derive_mobile_key(std::string_view secret, const Nonces& nonces, std::string_view label) {
  return crypto::hkdf_sha256(secret, joined(nonces), label, crypto::aes_key_size);
}

// Zeros fill the front and the number takes the last eight bytes. A number must not be used twice
// under one key, as the iv would repeat.
std::string sequence_iv(std::uint64_t sequence) {
  std::string iv(crypto::aes_nonce_size - sizeof(sequence), '\0');
  append_big_endian(iv, sequence);
  return iv;
}

Result<std::string> seal_mobile_packet(std::string_view key, std::string_view iv,
                                       const json::Value& plaintext) {
  return encode_base64url(TRY(crypto::seal(key, iv, plaintext.dump()).or_fail("encryption failed")));
}

// Bad base64url and a failed unsealing give the same error; only a packet that did open can be
// reported as invalid JSON.
Result<json::Value> open_mobile_packet(std::string_view key, std::string_view iv,
                                       std::string_view ciphertext) {
  const auto sealed = TRY(decode_base64url(ciphertext).or_fail("decryption failed"));
  const auto plaintext = TRY(crypto::unseal(key, iv, sealed).or_fail("decryption failed"));
  return json::parse(plaintext).or_fail("invalid encrypted message");
}

}  // namespace tavix::mobile

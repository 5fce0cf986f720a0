// The proofs, keys and sealed values of docs/mobile-protocol.md. Secrets and keys are bytes; nonces, proofs
// and ciphertexts are the base64url texts that travel. Safe on any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <tavix/json/value.h>

namespace tavix::mobile {

inline constexpr std::size_t secret_size = 32;

// Of one pairing or one session.
struct Nonces {
  std::string client;
  std::string server;

  bool operator==(const Nonces&) const = default;
};

std::string new_nonce();
bool is_nonce(std::string_view text);

// What the proof of each kind of packet is made over.
namespace proof_text {

std::string pair(std::string_view invite, std::string_view client_nonce);
std::string pair_challenge(std::string_view invite, const Nonces& nonces);
std::string auth_challenge(const Nonces& nonces);
std::string auth_response(const Nonces& nonces);
std::string revoked(std::string_view client_nonce);

}  // namespace proof_text

std::string sign_proof(std::string_view key, std::string_view text);
bool verify_proof(std::string_view key, std::string_view text, std::string_view proof);

// The six digits that the person compares on both screens.
std::string verification_code(std::string_view invitation_secret, const Nonces& nonces);

inline constexpr std::string_view pairing_label = "tavix-pair-v1";
inline constexpr std::string_view phone_key_label = "tavix-phone-key";
inline constexpr std::string_view desktop_key_label = "tavix-desktop-v1";

std::string derive_mobile_key(std::string_view secret, const Nonces& nonces, std::string_view label);

// The cipher's nonce for a data packet, as bytes.
std::string sequence_iv(std::uint64_t sequence);

Result<std::string> seal_mobile_packet(std::string_view key, std::string_view iv,
                                       const json::Value& plaintext);
Result<json::Value> open_mobile_packet(std::string_view key, std::string_view iv,
                                       std::string_view ciphertext);

}  // namespace tavix::mobile

// Hashes, keys and ciphers. Bytes go in and out as std::string. Safe on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <tavix/base/result.h>

namespace tavix::crypto {

enum class Hash { Sha1, Sha256, Sha512, Blake2b512 };

// For data that arrives in pieces.
class Hasher {
 public:
  explicit Hasher(Hash hash);
  ~Hasher();

  void update(std::string_view bytes);
  std::string finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

std::string digest(Hash hash, std::string_view bytes);
std::string sha256(std::string_view bytes);
std::string sha256_hex(std::string_view bytes);
std::string hmac_sha256(std::string_view key, std::string_view message);
std::string hkdf_sha256(std::string_view key, std::string_view salt, std::string_view info, std::size_t size);
// FNV-1a of 64 bits: a short name that stays the same for the same bytes. No protection against anyone.
std::uint64_t fnv1a_64(std::string_view bytes);

std::string random_bytes(std::size_t size);
// Uniform in [0, bound), which must not be empty.
std::size_t random_below(std::size_t bound);

// Takes the same time wherever the two differ.
bool equal_secrets(std::string_view left, std::string_view right);

inline constexpr std::size_t aes_key_size = 32;
inline constexpr std::size_t aes_nonce_size = 12;

// AES-256-GCM. The sealed form is the cipher text followed by the 16-byte tag.
Result<std::string> seal(std::string_view key, std::string_view nonce, std::string_view plain,
                         std::string_view associated = {});
Result<std::string> unseal(std::string_view key, std::string_view nonce, std::string_view sealed,
                           std::string_view associated = {});

}  // namespace tavix::crypto

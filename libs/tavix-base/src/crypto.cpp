/*
 * Wraps OpenSSL for hashing, key derivation, random numbers and authenticated encryption. Failures
 * of the library itself throw through require, while bad input to seal and unseal comes back as an
 * error Result. Both run the shared run_cipher first and finish_cipher after it; the tag is
 * fetched after finishing when sealing, but must be set before finishing when unsealing.
 */
#include <climits>
#include <cstdint>
#include <stdexcept>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <tavix/base/c_handle.h>
#include <tavix/base/crypto.h>
#include <tavix/base/encoding.h>

namespace tavix::crypto {
namespace {

// Sealed data is the ciphertext, as long as the plain text, followed by these 16 bytes.
constexpr std::size_t tag_size = 16;

using CipherContext = CHandle<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>;

const unsigned char* in(std::string_view bytes) {
  // OpenSSL reads a null pointer as "not given", which is not the same as empty.
  return reinterpret_cast<const unsigned char*>(bytes.empty() ? "" : bytes.data());
}

// OpenSSL writes straight into the string's buffer, so the string must have its full size
// beforehand.
unsigned char* out(std::string& bytes) {
  return reinterpret_cast<unsigned char*>(bytes.data());
}

// These calls fail only without memory or entropy, and then no answer is safe.
void require(bool succeeded) {
  if (!succeeded) throw std::runtime_error("the cryptographic library failed");
}

const EVP_MD* algorithm(Hash hash) {
  switch (hash) {
    case Hash::Sha1: return EVP_sha1();
    case Hash::Sha256: return EVP_sha256();
    case Hash::Sha512: return EVP_sha512();
    case Hash::Blake2b512: return EVP_blake2b512();
  }
  std::unreachable();
}

// The values are those EVP_CipherInit takes for its last argument.
enum class Direction { Decrypt = 0, Encrypt = 1 };

// Runs AES-GCM over `data` in place, up to but not including the tag.
Result<CipherContext> run_cipher(Direction direction, std::string_view key, std::string_view nonce,
                                 std::string_view associated, std::string& data) {
  if (key.size() != aes_key_size || nonce.size() != aes_nonce_size)
    return fail("invalid key or nonce length");
  // The cipher calls take lengths as int, so this check is what makes the casts below lossless.
  if (data.size() > INT_MAX || associated.size() > INT_MAX) return fail("too much data for the cipher");
  CipherContext context(EVP_CIPHER_CTX_new());
  int length = 0;
  require(context && EVP_CipherInit(context.get(), EVP_aes_256_gcm(), in(key), in(nonce),
                                    std::to_underlying(direction)) == 1);
  // A null output marks the input as associated data: authenticated, but not encrypted. It has to
  // go in before the data itself.
  require(EVP_CipherUpdate(context.get(), nullptr, &length, in(associated),
                           static_cast<int>(associated.size())) == 1);
  require(EVP_CipherUpdate(context.get(), out(data), &length, out(data), static_cast<int>(data.size())) == 1);
  return context;
}

// GCM has no padding, so no bytes come out here. When encrypting, this completes the tag; when
// decrypting, it compares the tag and gives false if key, nonce, associated data or ciphertext do
// not match.
bool finish_cipher(const CipherContext& context) {
  unsigned char unused[EVP_MAX_BLOCK_LENGTH];
  int length = 0;
  return EVP_CipherFinal_ex(context.get(), unused, &length) == 1;
}

}  // namespace

struct Hasher::State {
  CHandle<EVP_MD_CTX, EVP_MD_CTX_free> context{EVP_MD_CTX_new()};
};

Hasher::Hasher(Hash hash) : state_(std::make_unique<State>()) {
  require(state_->context && EVP_DigestInit_ex(state_->context.get(), algorithm(hash), nullptr) == 1);
}

// State is a complete type here, which std::unique_ptr needs in order to delete it.
Hasher::~Hasher() = default;

void Hasher::update(std::string_view bytes) {
  require(EVP_DigestUpdate(state_->context.get(), bytes.data(), bytes.size()) == 1);
}

// Ends the hash: OpenSSL takes no further updates on a finished context, so call this once and
// last. The buffer starts at the largest digest size and is cut to the real one, 32 bytes for
// Sha256.
std::string Hasher::finish() {
  std::string result(EVP_MAX_MD_SIZE, '\0');
  unsigned size = 0;
  require(EVP_DigestFinal_ex(state_->context.get(), out(result), &size) == 1);
  result.resize(size);
  return result;
}

std::string digest(Hash hash, std::string_view bytes) {
  Hasher hasher(hash);
  hasher.update(bytes);
  return hasher.finish();
}

std::string sha256(std::string_view bytes) {
  return digest(Hash::Sha256, bytes);
}

std::string sha256_hex(std::string_view bytes) {
  return encode_hex(sha256(bytes));
}

std::string hmac_sha256(std::string_view key, std::string_view message) {
  std::string result(EVP_MAX_MD_SIZE, '\0');
  unsigned size = 0;
  require(HMAC(EVP_sha256(), in(key), static_cast<int>(key.size()), in(message), message.size(), out(result),
               &size) != nullptr);
  result.resize(size);
  return result;
}

std::string hkdf_sha256(std::string_view key, std::string_view salt, std::string_view info,
                        std::size_t size) {
  // RFC 5869: extract, then expand block by block.
  const auto extracted = hmac_sha256(salt, key);
  // Each block is the HMAC of the block before it, `info` and a counter byte that starts at 1; the
  // first has no block before it. For 40 bytes the loop makes two blocks of 32, and the resize
  // cuts 64 down to 40.
  std::string result;
  std::string block;
  for (unsigned char counter = 1; result.size() < size; ++counter) {
    block = hmac_sha256(extracted, block.append(info) + static_cast<char>(counter));
    result += block;
  }
  result.resize(size);
  return result;
}

// The null argument selects OpenSSL's default library context.
std::string random_bytes(std::size_t size) {
  std::string bytes(size, '\0');
  require(RAND_bytes_ex(nullptr, out(bytes), size, 0) == 1);
  return bytes;
}

// FNV-1a: the multiplication wraps modulo 2^64 by design, and empty input gives the starting
// value. It has no key and gives the same result in every run, so it suits fingerprints and not
// secrets.
std::uint64_t fnv1a_64(std::string_view bytes) {
  std::uint64_t hash = 0xcbf29ce484222325;
  for (const unsigned char byte : bytes) hash = (hash ^ byte) * 0x100000001b3;
  return hash;
}

std::size_t random_below(std::size_t bound) {
  // Draws from the last, partial run of `bound` values would favour the small results.
  const std::size_t limit = SIZE_MAX - SIZE_MAX % bound;
  // `bound` must not be zero. If the largest draw were 255 and `bound` 10, the limit would be 250:
  // draws from 250 to 255 are thrown away, and each result from 0 to 9 keeps exactly 25 draws.
  std::size_t draw = 0;
  do {
    require(RAND_bytes(reinterpret_cast<unsigned char*>(&draw), sizeof draw) == 1);
  } while (draw >= limit);
  return draw % bound;
}

// The comparison takes the same time wherever the bytes differ. Only a difference in length ends
// it early.
bool equal_secrets(std::string_view left, std::string_view right) {
  return left.size() == right.size() && CRYPTO_memcmp(in(left), in(right), left.size()) == 0;
}

// A nonce must not be used twice with one key, as GCM then loses both secrecy and authenticity.
// `associated` is not part of the result, so unseal has to be given the same bytes again.
Result<std::string> seal(std::string_view key, std::string_view nonce, std::string_view plain,
                         std::string_view associated) {
  std::string data(plain);
  const auto context = TRY(run_cipher(Direction::Encrypt, key, nonce, associated, data));
  std::string tag(tag_size, '\0');
  require(finish_cipher(context) &&
          EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, tag_size, tag.data()) == 1);
  return data + tag;
}

Result<std::string> unseal(std::string_view key, std::string_view nonce, std::string_view sealed,
                           std::string_view associated) {
  if (sealed.size() < tag_size) return fail("the sealed data is too short");
  std::string data(sealed.substr(0, sealed.size() - tag_size));
  std::string tag(sealed.substr(data.size()));
  const auto context = TRY(run_cipher(Direction::Decrypt, key, nonce, associated, data));
  require(EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, tag_size, tag.data()) == 1);
  // `data` is already decrypted at this point but not yet authenticated, so it must not leave the
  // function before this check.
  if (!finish_cipher(context)) return fail("the sealed data is damaged or belongs to another key");
  return data;
}

}  // namespace tavix::crypto

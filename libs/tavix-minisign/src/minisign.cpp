/*
 * Decodes minisign's keys and signatures and checks them with OpenSSL's Ed25519. Signature::read
 * compares the key ids and verifies the second signature in the text, which covers the first
 * signature and the trusted comment. verify and verify_file then hash the content with BLAKE2b-512
 * and check the first signature against that digest. A Signature holds its own copy of the key's
 * bytes, so the PublicKey may go once read has returned.
 */
#include <openssl/err.h>
#include <openssl/evp.h>

#include <tavix/base/c_handle.h>
#include <tavix/base/crypto.h>
#include <tavix/base/encoding.h>
#include <tavix/base/text.h>
#include <tavix/minisign/minisign.h>
#include <tavix/os/files.h>

namespace tavix::minisign {
namespace {

constexpr std::string_view key_algorithm = "Ed";
// Differs from the key's mark only in case. Legacy signatures carry "Ed", so asking for "ED" is
// what refuses them.
constexpr std::string_view hashed_algorithm = "ED";
constexpr std::string_view untrusted_prefix = "untrusted comment: ";
constexpr std::string_view trusted_prefix = "trusted comment: ";
constexpr std::size_t key_id_size = 8;
constexpr std::size_t key_size = 32;
constexpr std::size_t signature_size = 64;

// Keys and signatures have one layout: two letters for the algorithm, the key's id, and the bytes.
struct Blob {
  std::string key_id;
  std::string bytes;
};

// Bad base64 becomes an empty text and fails the first test. The size must match exactly, 2 + 8 +
// 32 = 42 bytes for a key and 2 + 8 + 64 = 74 for a signature, so both cuts below are in range.
std::optional<Blob> read_blob(std::string_view line, std::string_view algorithm, std::size_t size) {
  const auto decoded = decode_base64(text::trim(line)).value_or("");
  if (!decoded.starts_with(algorithm) || decoded.size() != algorithm.size() + key_id_size + size)
    return std::nullopt;
  return Blob{decoded.substr(algorithm.size(), key_id_size), decoded.substr(algorithm.size() + key_id_size)};
}

bool ed25519_verifies(std::string_view key, std::string_view signature, std::string_view message) {
  const auto bytes = [](std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
  };
  const CHandle<EVP_PKEY, EVP_PKEY_free> public_key(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes(key), key.size()));
  const CHandle<EVP_MD_CTX, EVP_MD_CTX_free> context(EVP_MD_CTX_new());
  // No digest is named because Ed25519 does its own hashing and takes the message in one call.
  // Only 1 means verified; 0 and negative results both count as a refusal, as does a key or
  // signature of the wrong length.
  const bool verifies =
      public_key && context &&
      EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, public_key.get()) == 1 &&
      EVP_DigestVerify(context.get(), bytes(signature), signature.size(), bytes(message), message.size()) ==
          1;
  // What a refusal leaves in this thread's queue would be blamed on its next TLS connection.
  ERR_clear_error();
  return verifies;
}

}  // namespace

Result<PublicKey> PublicKey::parse(std::string_view text) {
  // A lone key line is base64 too, but decodes to "Ed" and raw bytes, so only a decoded comment
  // line marks a wrapped file.
  const auto unwrapped = decode_base64(text::trim(text)).value_or("");
  const auto lines = text::lines(text::trim(unwrapped.starts_with(untrusted_prefix) ? unwrapped : text));
  // The key is on the last line, whether or not a comment stands above it.
  auto blob = lines.empty() ? std::nullopt : read_blob(lines.back(), key_algorithm, key_size);
  if (!blob) return fail("the public key is not a minisign key");
  return PublicKey{std::move(blob->key_id), std::move(blob->bytes)};
}

Result<Signature> Signature::read(std::string_view text, const PublicKey& key) {
  constexpr std::string_view malformed = "the signature is not a minisign signature";
  const auto lines = text::lines(text::trim(text));
  // An untrusted comment, the signature, the trusted comment and the signature over that. The
  // first line is not looked at, since nothing signs it.
  if (lines.size() != 4) return fail(malformed);
  auto blob = read_blob(lines[1], hashed_algorithm, signature_size);
  const auto comment = text::strip_prefix(lines[2], trusted_prefix);
  const auto comment_signature = decode_base64(lines[3]);
  if (!blob || !comment || !comment_signature) return fail(malformed);
  if (blob->key_id != key.id) return fail("the signature was made with another key");
  // Signing the comment together with the first signature's bytes ties the two: a comment taken
  // from another signature fails here.
  if (!ed25519_verifies(key.bytes, *comment_signature, blob->bytes + std::string(*comment)))
    return fail("the signature's comment does not verify");

  Signature signature;
  signature.key_ = key.bytes;
  signature.bytes_ = std::move(blob->bytes);
  signature.trusted_comment_ = *comment;
  return signature;
}

Result<> Signature::verify(std::string_view content) const {
  return verify_digest(crypto::digest(crypto::Hash::Blake2b512, content));
}

Result<> Signature::verify_file(const os::Descriptor& file) const {
  return verify_digest(TRY(os::digest_file(file, crypto::Hash::Blake2b512)));
}

Result<> Signature::verify_digest(std::string_view digest) const {
  if (!ed25519_verifies(key_, bytes_, digest)) return fail("the signature does not verify");
  return {};
}

}  // namespace tavix::minisign

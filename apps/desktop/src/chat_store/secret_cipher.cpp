#include "chat_store/secret_cipher.h"

#include <tavix/base/crypto.h>
#include <tavix/base/encoding.h>
#include <tavix/base/known_secrets.h>
#include <tavix/base/text.h>
#include <tavix/os/credential_store.h>

namespace tavix {
namespace {

constexpr auto key_service = "com.tavix.desktop.chat-store";
constexpr auto key_entry = "secrets-key";

// Followed by the nonce and the sealed secret, in base64.
constexpr std::string_view version_prefix = "tavix-secret:v1:";

constexpr std::string_view keyring_unavailable =
    "Tavix keeps keys and tokens under the protection of the system keyring, which is not available. Unlock "
    "it, or install one such as GNOME Keyring, and try again. Cause: ";
constexpr std::string_view undecryptable = "A saved key or token can no longer be decrypted. Enter it again.";

}  // namespace

Result<std::string> SecretCipher::protect(std::string_view secret, Learn learn) {
  if (secret.empty()) return std::string();
  this->learn(secret, learn);
  const auto cipher_key = TRY(key(IfMissing::Create));
  const auto nonce = crypto::random_bytes(crypto::aes_nonce_size);
  const auto sealed = TRY(crypto::seal(cipher_key, nonce, secret));
  return std::string(version_prefix) + encode_base64(nonce + sealed);
}

Result<std::string> SecretCipher::reveal(std::string_view stored, Learn learn) {
  const auto encoded = text::strip_prefix(stored, version_prefix);
  if (!encoded) {
    this->learn(stored, learn);
    return std::string(stored);
  }
  const auto bytes = TRY(decode_base64(*encoded).or_fail(undecryptable));
  if (bytes.size() < crypto::aes_nonce_size) return fail(undecryptable);
  const auto cipher_key = TRY(key(IfMissing::Fail));
  auto secret = TRY(crypto::unseal(cipher_key, bytes.substr(0, crypto::aes_nonce_size),
                                   bytes.substr(crypto::aes_nonce_size))
                        .or_fail(undecryptable));
  this->learn(secret, learn);
  return secret;
}

void SecretCipher::learn(std::string_view secret, Learn learn, secret_rules::Form form) const {
  if (known_ && learn == Learn::Yes) known_->learn(secret, KnownSecrets::mark, form);
}

Result<std::string> SecretCipher::key(IfMissing if_missing) {
  auto opened = TRY(open_key(if_missing));
  learn_stored();
  return opened;
}

// Every reader of the key waits until the stored secrets are learned, so that no turn starts with one of
// them unknown. The reveals of `learn_all_` read the key again on the learning thread, and go on.
bool SecretCipher::learn_stored() {
  if (!learn_all_ || learned_all_) return learned_all_;
  // Never with a prompt: a key that only a prompt would give leaves them all for a later call. One that the
  // keyring has no entry for opens nothing stored, and stops nothing.
  if (!open_key(IfMissing::Fail, Unlock::Never) && key_out_of_reach_) return false;
  const auto self = std::this_thread::get_id();
  MutexLock lock(learn_mutex_);
  while (!learned_all_) {
    if (learner_ == self) return false;
    if (learner_ == std::thread::id()) {
      learner_ = self;
      lock.unlock();
      const bool learned = learn_all_();
      lock.lock();
      learned_all_ = learned;
      learner_ = std::thread::id();
      learned_.notify_all();
      return learned;
    }
    // A store that could not be read is tried again by the next to wake.
    lock.wait(learned_, [&]() REQUIRES(learn_mutex_) { return learner_ == std::thread::id(); });
  }
  return true;
}

// A key is made only when the keyring itself answers that it has none. Replacing one that is merely out
// of reach would lose every secret saved so far.
Result<std::string> SecretCipher::open_key(IfMissing if_missing, Unlock unlock) {
  const MutexLock lock(mutex_);
  if (!key_.empty()) return key_;

  auto read = unlock == Unlock::Ask ? credentials_.read(key_service, key_entry)
                                    : credentials_.read_without_prompt(key_service, key_entry);
  key_out_of_reach_ = !read;
  auto saved = TRY(std::move(read).context(keyring_unavailable));
  if (!saved) {
    if (if_missing == IfMissing::Fail) return fail(undecryptable);
    saved = encode_base64(crypto::random_bytes(crypto::aes_key_size));
    TRY(credentials_.write(key_service, key_entry, *saved).context(keyring_unavailable));
  }
  const auto decoded = decode_base64(*saved);
  if (!decoded || decoded->size() != crypto::aes_key_size) {
    return fail("The entry {} of the system keyring is damaged. Remove it, and enter your keys again.",
                key_service);
  }
  key_ = *decoded;
  return key_;
}

}  // namespace tavix

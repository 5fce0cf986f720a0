#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include <tavix/base/known_secrets.h>
#include <tavix/base/mutex.h>
#include <tavix/base/result.h>
#include <tavix/base/secret_rules.h>

namespace tavix {

namespace os {
class CredentialStore;
}

// Keeps secrets out of the database file: AES-256-GCM under one random key, which lives in the user's
// credential store and is fetched on first need. Safe on any thread.
//
// The first call may wait for the person to unlock the keyring, so never call it inside a transaction.
class SecretCipher {
 public:
  // `known`, when given, learns every secret protected or revealed, but for those sealed as
  // `Learn::No`: a text that may hold a secret among ordinary words, such as a server's address or
  // argument, which would hide those words from every text.
  enum class Learn { Yes, No };

  explicit SecretCipher(os::CredentialStore& credentials, KnownSecrets* known = nullptr)
      : credentials_(credentials), known_(known) {}

  // The form to store. Empty stays empty, so a query can tell whether a secret is set.
  Result<std::string> protect(std::string_view secret, Learn learn = Learn::Yes);
  // A value that protect() did not make is clear text from an earlier version, and is returned as it is.
  Result<std::string> reveal(std::string_view stored, Learn learn = Learn::Yes);
  // What learns the secrets, if anything does.
  const KnownSecrets* known() const { return known_; }
  // For a secret revealed as `Learn::No`, that is only known to be one once it is clear, in the form that
  // its place says (a password's, a cookie's).
  void learn(std::string_view secret, Learn learn,
             secret_rules::Form form = secret_rules::Form::Secret) const;
  // While one lives, what its thread learns through the cipher is learned at once, as `KnownSecrets::Batch`.
  class Batch {
   public:
    explicit Batch(const SecretCipher& cipher) {
      if (cipher.known_) batch_.emplace(*cipher.known_);
    }

   private:
    std::optional<KnownSecrets::Batch> batch_;
  };
  // `learn_all` reveals every secret stored under the key, so that none is unknown once one is read. It is
  // called the first time the key is read, and again on later reads while it answers false (a store that
  // could not be read then). It reads the keyring only without a prompt.
  void learn_stored_with(std::function<bool()> learn_all) { learn_all_ = std::move(learn_all); }
  // Calls it now, unless it has answered true, and tells whether it has. While another thread calls it,
  // waits until it returns; on the thread that calls it, as its own reveals do, returns at once. Never asks
  // to unlock the keyring: while the key is not open and the keyring gives it only after a prompt, answers
  // false and calls nothing.
  bool learn_stored();
  // Whether the last attempt to read the key from the keyring failed, as a locked one does, or one that is
  // read without a prompt.
  bool key_out_of_reach() const { return key_out_of_reach_; }

 private:
  enum class IfMissing { Create, Fail };
  enum class Unlock { Ask, Never };

  Result<std::string> key(IfMissing if_missing);
  Result<std::string> open_key(IfMissing if_missing, Unlock unlock = Unlock::Ask);

  os::CredentialStore& credentials_;
  KnownSecrets* const known_;
  Mutex mutex_;
  std::string key_ GUARDED_BY(mutex_);
  std::function<bool()> learn_all_;
  Mutex learn_mutex_;
  std::condition_variable learned_;
  std::thread::id learner_ GUARDED_BY(learn_mutex_);
  std::atomic<bool> learned_all_ = false;
  std::atomic<bool> key_out_of_reach_ = false;
};

}  // namespace tavix

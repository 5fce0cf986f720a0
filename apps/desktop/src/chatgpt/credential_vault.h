#pragma once

#include <functional>
#include <mutex>

#include <tavix/auth_chatgpt/vault.h>

namespace tavix {
class KnownSecrets;
}

namespace tavix::os {
class CredentialStore;
}

namespace tavix::chatgpt {

// Keeps each secret in the keyring as small pieces and a manifest that names them. A save writes a fresh
// set of pieces and only then switches the manifest over, so an interrupted one leaves the former secret
// readable. The application has one, whose lock keeps a load from seeing half a save.
class CredentialVault final : public auth_chatgpt::Vault {
 public:
  // `known`, when given, learns the tokens of every secret loaded or saved.
  explicit CredentialVault(os::CredentialStore& store, KnownSecrets* known = nullptr)
      : store_(store), known_(known) {}

  // `learn_all` is called after every load, outside the vault's lock, to make every stored secret known
  // once the first is read: it may load the other connections' secrets.
  void learn_stored_with(std::function<void()> learn_all) { learn_all_ = std::move(learn_all); }

  auth_chatgpt::VaultResult<std::optional<std::string>> load(std::string_view connection_id) override;
  // As load(), for the filter alone, where a keyring that is locked stays so: it fails as `Unavailable`
  // rather than ask the person to unlock it, and does not call `learn_all`.
  auth_chatgpt::VaultResult<std::optional<std::string>> load_without_prompt(std::string_view connection_id);
  auth_chatgpt::VaultResult<> save(std::string_view connection_id, std::string_view secret) override;
  auth_chatgpt::VaultResult<> remove(std::string_view connection_id) override;

 private:
  auth_chatgpt::VaultResult<std::optional<std::string>> load_locked(std::string_view connection_id,
                                                                    bool may_ask);
  void learn(std::string_view secret) const;

  os::CredentialStore& store_;
  KnownSecrets* const known_;
  std::function<void()> learn_all_;
  std::mutex mutex_;
};

}  // namespace tavix::chatgpt

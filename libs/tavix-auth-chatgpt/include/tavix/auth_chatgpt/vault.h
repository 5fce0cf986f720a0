#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <tavix/base/result.h>

namespace tavix::auth_chatgpt {

enum class VaultFailure {
  Unavailable,  // what is stored may well be intact
  Damaged,      // what is stored can never be read again
};

template <typename T = void>
using VaultResult = Result<T, ErrorOf<VaultFailure>>;

// Keeps one secret text for each connection. Calls block and are safe on any thread.
class Vault {
 public:
  virtual ~Vault() = default;

  virtual VaultResult<std::optional<std::string>> load(std::string_view connection_id) = 0;
  // After a failure the former secret is still there.
  virtual VaultResult<> save(std::string_view connection_id, std::string_view secret) = 0;
  // Also clears a damaged entry. Nothing stored is no failure.
  virtual VaultResult<> remove(std::string_view connection_id) = 0;
};

}  // namespace tavix::auth_chatgpt

#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <tavix/json/record.h>

#include "chat_store/chat_store.h"

namespace tavix::mobile {

struct MobileDevice {
  std::string id;
  std::string name;
  std::string created_at;

  static constexpr auto fields = json::fields("id", &MobileDevice::id,      //
                                              "name", &MobileDevice::name,  //
                                              "createdAt", &MobileDevice::created_at);
};

// What lasts across restarts: the switch, this installation's identity and the paired phones. The rows are
// in chat.db and the secrets in the keyring. Safe on any thread.
class Devices {
 public:
  Devices(ChatStore& store, os::CredentialStore& credentials) : store_(store), credentials_(credentials) {}

  Result<bool> is_enabled();
  Result<> require_enabled();
  Result<> set_enabled(bool enabled);

  // Both are made on first need.
  Result<std::string> mobile_installation_id();
  Result<std::string> installation_secret();

  // Stores the secret and the row, or neither.
  Result<> add(const std::string& device_id, std::string_view secret);
  // Also of a revoked device, which can so be told of its revocation with a proof.
  Result<std::string> secret_of(const std::string& device_id);
  Result<bool> mobile_device_active(std::string_view device_id);
  Result<> require_active(std::string_view device_id);
  // Newest first.
  Result<std::vector<MobileDevice>> list_active();
  // False unless the device was active.
  Result<bool> revoke(std::string_view device_id);

 private:
  Result<std::optional<std::string>> load_device_secret(const std::string& account);
  Result<> store_device_secret(const std::string& account, std::string_view secret);

  ChatStore& store_;
  os::CredentialStore& credentials_;
};

}  // namespace tavix::mobile

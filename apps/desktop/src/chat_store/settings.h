#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "chat_store/chat_store.h"

namespace tavix {

// The keys that several features share. One that has a single user is named there.
namespace setting {

inline constexpr std::string_view model_default = "modelDefault";
inline constexpr std::string_view auto_memory = "autoMemory";
inline constexpr std::string_view legacy_model_base_url = "modelBaseUrl";

// Secrets: stored encrypted, and never to be sent to the window.
inline constexpr std::string_view e2b_api_key = "e2bApiKey";
inline constexpr std::string_view composio_key = "composioKey";
inline constexpr std::string_view legacy_model_api_key = "modelApiKey";

}  // namespace setting

class SettingStore : public StorePart {
 public:
  using StorePart::StorePart;

  // Secrets go in and come out as clear text.
  Result<std::optional<std::string>> get_setting(std::string_view key);
  Result<> set_setting(std::string_view key, std::string_view value);
  // All of them or none.
  Result<> set_settings(std::span<const std::pair<std::string_view, std::string_view>> values);

  // Whether the value is there and not empty. Unlike reading a secret, this needs no keyring.
  Result<bool> has_setting(std::string_view key);
};

}  // namespace tavix

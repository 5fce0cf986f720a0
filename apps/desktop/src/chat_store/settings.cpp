/*
 * Stores settings as key and value rows, passing the values of secret keys through the store's
 * cipher on the way in and out. Other values are stored as given.
 */
#include "chat_store/settings.h"

#include <tavix/sql/database.h>

#include "chat_store/secret_cipher.h"

namespace tavix {
namespace {

// Both reading and writing ask this. A key added here later keeps its old clear value readable,
// since reveal() returns text without its prefix unchanged.
bool is_secret(std::string_view key) {
  return key == setting::e2b_api_key || key == setting::composio_key || key == setting::legacy_model_api_key;
}

}  // namespace

SettingStore ChatStore::settings() {
  return SettingStore(*this);
}

Result<std::optional<std::string>> SettingStore::get_setting(std::string_view key) {
  auto value = TRY(database().query_optional<std::string>("SELECT value FROM settings WHERE key = ?", key));
  if (value && is_secret(key)) value = TRY(store_.secrets().reveal(*value));
  return value;
}

Result<> SettingStore::set_setting(std::string_view key, std::string_view value) {
  const std::pair<std::string_view, std::string_view> one[]{{key, value}};
  return set_settings(one);
}

Result<> SettingStore::set_settings(std::span<const std::pair<std::string_view, std::string_view>> values) {
  std::vector<std::string> stored;
  // Encrypt before the transaction opens: protect() may wait for the keyring to be unlocked.
  for (const auto& [key, value] : values)
    stored.push_back(is_secret(key) ? TRY(store_.secrets().protect(value)) : std::string(value));
  return database().transaction([&](sql::Transaction& transaction) -> Result<> {
    // stored runs parallel to values. A key given twice ends with its last value.
    for (std::size_t at = 0; at < values.size(); ++at) {
      TRY(transaction.execute(
          "INSERT INTO settings (key, value) VALUES (?, ?) ON CONFLICT (key) DO UPDATE SET "
          "value = excluded.value",
          values[at].first, stored[at]));
    }
    return {};
  });
}

Result<bool> SettingStore::has_setting(std::string_view key) {
  // Works on the stored form because protect() leaves an empty secret empty.
  return database().query_one<bool>("SELECT EXISTS (SELECT 1 FROM settings WHERE key = ? AND value <> '')",
                                    key);
}

}  // namespace tavix

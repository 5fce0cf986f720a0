/*
 * Keeps the switch, the installation id and the device rows in the database, and the secrets in
 * the credential store, under one service with the device id as account. Pairing adds a secret and
 * then a row; revoking only marks the row. Whether a device is active is read from the database on
 * each call, so a revocation counts from the next check.
 */
#include "mobile/devices.h"

#include <tavix/base/crypto.h>
#include <tavix/base/encoding.h>
#include <tavix/os/credential_store.h>
#include <tavix/sql/database.h>

#include "chat_store/settings.h"
#include "mobile/cryptography.h"

namespace tavix::mobile {
namespace {

constexpr std::string_view enabled_setting = "mobileEnabled";
constexpr std::string_view installation_setting = "mobileInstallationId";
constexpr const char* credential_service = "tavix.mobile.device";
// Shares the service with the device ids, so no device may have this text as its id.
constexpr const char* installation_account = "installation";
constexpr std::string_view keyring_unavailable = "credential store unavailable";
constexpr std::string_view new_device_name = "Celular";

}  // namespace

Result<bool> Devices::is_enabled() {
  // A setting that was never stored counts as off, as does any text other than "true".
  return TRY(store_.settings().get_setting(enabled_setting)) == "true";
}

Result<> Devices::require_enabled() {
  if (!TRY(is_enabled())) return fail("mobile control is disabled");
  return {};
}

Result<> Devices::set_enabled(bool enabled) {
  return store_.settings().set_setting(enabled_setting, enabled ? "true" : "false");
}

Result<std::string> Devices::mobile_installation_id() {
  if (auto id = TRY(store_.settings().get_setting(installation_setting))) return std::move(*id);
  // Of two first callers, both get the id that was stored first.
  TRY(store_.database().execute("INSERT OR IGNORE INTO settings (key, value) VALUES (?, ?)",
                                installation_setting, new_id()));
  if (auto id = TRY(store_.settings().get_setting(installation_setting))) return std::move(*id);
  return fail("installation id unavailable");
}

Result<std::string> Devices::installation_secret() {
  // A failed read returns here. Only a store that answers that it has no entry leads to a new
  // secret, so a keyring that is unavailable for a while does not cost the installation its
  // identity.
  if (auto secret = TRY(load_device_secret(installation_account))) return std::move(*secret);
  auto secret = crypto::random_bytes(secret_size);
  TRY(store_device_secret(installation_account, secret));
  return secret;
}

Result<> Devices::add(const std::string& device_id, std::string_view secret) {
  // The secret goes first, so a row is never inserted for a device whose secret could not be
  // stored.
  TRY(store_device_secret(device_id, secret));
  const auto inserted =
      store_.database().execute("INSERT INTO mobile_devices (id, name, created_at) VALUES (?, ?, ?)",
                                device_id, new_device_name, store_.now());
  if (inserted) return {};
  // The insert's failure is the one to report: a secret left behind names no device and is never read.
  credentials_.remove(credential_service, device_id).ignore();
  return fail(inserted.error());
}

Result<std::string> Devices::secret_of(const std::string& device_id) {
  if (auto secret = TRY(load_device_secret(device_id))) return std::move(*secret);
  // Unlike the installation's secret, a lost one is not made anew: the phone holds the other copy,
  // and a fresh secret would not match it.
  return fail("device identity lost");
}

// False for an unknown id as well as a revoked one, so require_active() reports both as revoked.
Result<bool> Devices::mobile_device_active(std::string_view device_id) {
  return store_.database().query_one<bool>(
      "SELECT EXISTS (SELECT 1 FROM mobile_devices WHERE id = ? AND revoked_at IS NULL)", device_id);
}

Result<> Devices::require_active(std::string_view device_id) {
  if (!TRY(mobile_device_active(device_id))) return fail("device revoked");
  return {};
}

Result<std::vector<MobileDevice>> Devices::list_active() {
  return store_.database().query<MobileDevice>(
      "SELECT id, name, created_at FROM mobile_devices WHERE revoked_at IS NULL ORDER BY created_at DESC");
}

Result<bool> Devices::revoke(std::string_view device_id) {
  // The count is 1 only for the call that did the revoking. A repeat finds revoked_at set, changes
  // nothing and gives false, which also keeps the time of the first revocation.
  return TRY(store_.database().execute(
             "UPDATE mobile_devices SET revoked_at = ? WHERE id = ? AND revoked_at IS NULL", store_.now(),
             device_id)) == 1;
}

// A missing entry is an empty value, not an error, so that callers can tell "never stored" from a
// store that failed or an entry that does not decode.
Result<std::optional<std::string>> Devices::load_device_secret(const std::string& account) {
  const auto stored = TRY(credentials_.read(credential_service, account).or_fail(keyring_unavailable));
  if (!stored) return std::nullopt;
  return TRY(decode_base64url(*stored).or_fail("invalid credential"));
}

// Secrets are raw bytes, so they are written as base64url text, which load_device_secret() decodes
// again.
Result<> Devices::store_device_secret(const std::string& account, std::string_view secret) {
  return credentials_.write(credential_service, account, encode_base64url(secret))
      .or_fail(keyring_unavailable);
}

}  // namespace tavix::mobile

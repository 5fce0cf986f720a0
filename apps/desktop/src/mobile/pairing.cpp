/*
 * Keeps one invitation and at most one pairing that waits on it. A phone that proves knowledge of
 * the invitation's secret becomes the pending pairing, with a code derived from that secret and
 * both nonces. Confirming the code uses up both, stores a new device and sends the phone its
 * identity, sealed with a key from the same secret. The lock covers just these two fields and is
 * not held during calls to the devices or the sessions.
 */
#include "mobile/pairing.h"

#include <tavix/base/crypto.h>
#include <tavix/base/encoding.h>

#include "mobile/devices.h"
#include "mobile/phone_sessions.h"

namespace tavix::mobile {
namespace {

constexpr std::chrono::seconds invitation_lifetime = 300s;

}  // namespace

Result<MobileInvitation> Pairing::invite(const net::Url& origin, Timestamp time_of_day) {
  const auto installation_id = TRY(devices_.mobile_installation_id());
  // The random bytes are new each time, so every invitation has its own secret although the
  // installation's stays the same.
  auto secret = crypto::hmac_sha256(TRY(devices_.installation_secret()), crypto::random_bytes(secret_size));
  auto token = new_id();
  // In the fragment, which a browser never sends to the relay's host.
  auto url = fmt::format("{}/#pair={}.{}.{}.{}", origin.origin(), installation_id, token,
                         unix_seconds(time_of_day + invitation_lifetime), encode_base64url(secret));

  const MutexLock lock(mutex_);
  // The link names its end in time of day, for example 12:05:00 if made at 12:00:00, while this
  // side measures the same 300 seconds on its own clock.
  invitation_ = {std::move(token), std::move(secret), now_() + invitation_lifetime};
  // Otherwise confirming the old code would use up the new invitation for a phone that answered
  // the old one.
  pending_.reset();
  return MobileInvitation{std::move(url), invitation_lifetime.count()};
}

Result<> Pairing::request(const std::string& relay_id, const WirePacket& packet) {
  const auto& invite = *packet.invite;
  const Nonces nonces{*packet.client_nonce, new_nonce()};

  MutexLock lock(mutex_);
  if (!has_live_invitation() || invitation_->token != invite ||
      !verify_proof(invitation_->secret, proof_text::pair(invite, nonces.client), *packet.proof)) {
    return fail("invitation expired");
  }
  // The first phone keeps its place: a second one with the same link is refused until the pending
  // pairing is cleared.
  if (pending_) return fail("pairing already pending");
  // Copied, because another thread may replace the invitation once the lock is released, and the
  // answer below still needs the secret.
  const auto secret = invitation_->secret;
  pending_ = {relay_id, nonces, secret, verification_code(secret, nonces)};
  lock.unlock();

  return sessions_.queue_relay_frame(
      relay_id, make_packet("pair_challenge",
                            {{"invite", invite},
                             {"clientNonce", nonces.client},
                             {"serverNonce", nonces.server},
                             {"proof", sign_proof(secret, proof_text::pair_challenge(invite, nonces))}}));
}

std::optional<std::string> Pairing::pending_code() const {
  const MutexLock lock(mutex_);
  return pending_ ? std::optional(pending_->code) : std::nullopt;
}

Result<> Pairing::confirm(std::string_view code) {
  // The invitation is consumed first, so two calls with the same code cannot both add a device.
  const auto pairing = TRY(consume_invitation(code));
  const auto device_id = new_id();
  const auto device_secret = crypto::random_bytes(secret_size);
  // Stored before it is sent, so that the phone never holds an identity unknown to the desktop.
  TRY(devices_.add(device_id, device_secret));

  // There is no session here and so no sequence number to make the IV from; it travels in the
  // packet instead.
  const auto iv = crypto::random_bytes(crypto::aes_nonce_size);
  const json::Object identity{{"deviceId", device_id}, {"secret", encode_base64url(device_secret)}};
  const auto ciphertext =
      TRY(seal_mobile_packet(derive_mobile_key(pairing.secret, pairing.nonces, pairing_label), iv, identity));
  return sessions_.queue_relay_frame(
      pairing.relay_id, make_packet("pair_complete", {{"iv", encode_base64url(iv)}, {"ct", ciphertext}}));
}

Result<Pairing::PendingPairing> Pairing::consume_invitation(std::string_view code) {
  const MutexLock lock(mutex_);
  if (!pending_ || pending_->code != code) return fail("verification code is no longer active");
  // A wrong code has changed nothing and can be entered again. From here on the code is spent,
  // even if the invitation turns out to have expired.
  auto pairing = *std::exchange(pending_, std::nullopt);
  if (!has_live_invitation()) return fail("invitation expired");
  invitation_.reset();
  return pairing;
}

void Pairing::phone_left(std::string_view relay_id) {
  const MutexLock lock(mutex_);
  // Compared by relay id, so that another phone's leaving does not disturb the one that waits.
  if (pending_ && pending_->relay_id == relay_id) pending_.reset();
}

void Pairing::drop_pending() {
  const MutexLock lock(mutex_);
  pending_.reset();
}

void Pairing::withdraw_invitation() {
  const MutexLock lock(mutex_);
  pending_.reset();
  invitation_.reset();
}

}  // namespace tavix::mobile

#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include <tavix/base/mutex.h>
#include <tavix/net/url.h>

#include "mobile/cryptography.h"
#include "mobile/protocol.h"

namespace tavix::mobile {

class Devices;
class PhoneSessions;

struct MobileInvitation {
  std::string url;
  std::uint32_t expires_in_seconds = 0;

  static constexpr auto fields =
      json::fields("url", &MobileInvitation::url, "expiresInSeconds", &MobileInvitation::expires_in_seconds);
};

// Turns a phone into a paired device: the window shows an invitation, the phone proves that it has read it,
// and the person confirms the code that both show. There is at most one invitation, which pairs one phone.
// Safe on any thread.
class Pairing {
 public:
  // Steady, so that setting the time of day cannot prolong an invitation.
  using Moment = std::chrono::steady_clock::time_point;

  Pairing(Devices& devices, PhoneSessions& sessions,
          std::function<Moment()> now = std::chrono::steady_clock::now)
      : devices_(devices), sessions_(sessions), now_(std::move(now)) {}

  // Replaces the earlier invitation, and any pairing that waits on it.
  Result<MobileInvitation> invite(const net::Url& origin, Timestamp time_of_day);
  // Answers a "pair" packet.
  Result<> request(const std::string& relay_id, const WirePacket& packet);
  std::optional<std::string> pending_code() const;
  Result<> confirm(std::string_view code);

  // The invitation outlives these two.
  void phone_left(std::string_view relay_id);
  void drop_pending();
  void withdraw_invitation();

 private:
  struct Invitation {
    std::string token;
    std::string secret;
    Moment expires_at;
  };

  // Always of the present invitation.
  struct PendingPairing {
    std::string relay_id;
    Nonces nonces;
    std::string secret;
    std::string code;
  };

  // With the lock held.
  bool has_live_invitation() const REQUIRES(mutex_) {
    return invitation_ && now_() < invitation_->expires_at;
  }
  Result<PendingPairing> consume_invitation(std::string_view code) EXCLUDES(mutex_);

  Devices& devices_;
  PhoneSessions& sessions_;
  const std::function<Moment()> now_;

  mutable Mutex mutex_;
  std::optional<Invitation> invitation_ GUARDED_BY(mutex_);
  std::optional<PendingPairing> pending_ GUARDED_BY(mutex_);
};

}  // namespace tavix::mobile

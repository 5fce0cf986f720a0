#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <tavix/base/mutex.h>

#include "mobile/cryptography.h"

namespace tavix::mobile {

struct PhoneSession {
  std::string device_id;
  Nonces nonces;
  std::string inbound_key;
  std::string outbound_key;
  // Of the last data packet in each direction.
  std::uint64_t inbound_seq = 0;
  std::uint64_t outbound_seq = 0;
  bool authenticated = false;
};

// The phones on the open relay connection, by relay id, and the way out to them. Safe on any thread. One
// lock covers numbering, sealing and queueing, so packets leave in the order of their numbers; nothing waits
// while it is held.
class PhoneSessions {
 public:
  // Takes the text of one frame, and must not block.
  using Outbound = std::function<void(std::string frame)>;

  void attach(Outbound outbound);
  // Ends every session. Once this returns, the outbound is never called again.
  void detach();

  // A packet in the clear, for pairing and authentication.
  Result<> queue_relay_frame(const std::string& relay_id, const json::Value& packet);
  Result<> send_to_session(const std::string& relay_id, const json::Value& message);
  void broadcast_to_phones(std::string_view event, std::string_view payload_json);

  // Replaces any session of that connection. When too many wait for their proof, those are ended.
  void begin(const std::string& relay_id, PhoneSession session);
  // These three are for the one thread that handles packets, and the only one that calls begin().
  std::optional<PhoneSession> find(const std::string& relay_id) const;
  // Tells the phone, before any event can reach it.
  Result<> authenticate(const std::string& relay_id);
  Result<> accept_sequence(const std::string& relay_id, std::uint64_t sequence);

  void end(const std::string& relay_id);
  // Tells the device's sessions that it was revoked, and ends them.
  void end_revoked(std::string_view device_id);

 private:
  // With the lock held.
  Result<PhoneSession*> session_of(const std::string& relay_id) REQUIRES(mutex_);
  Result<> queue(const std::string& relay_id, const json::Value& packet) REQUIRES(mutex_);
  Result<> seal_and_queue(const std::string& relay_id, PhoneSession& session, const json::Value& message)
      REQUIRES(mutex_);

  mutable Mutex mutex_;
  Outbound outbound_ GUARDED_BY(mutex_);
  std::map<std::string, PhoneSession> sessions_ GUARDED_BY(mutex_);
};

}  // namespace tavix::mobile

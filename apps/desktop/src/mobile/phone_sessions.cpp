/*
 * Maps relay ids to sessions and turns messages into frames for the relay. Public methods take the
 * lock, and the private helpers expect it to be held. A message for a session is numbered and
 * sealed in seal_and_queue and then passes through queue, which wraps it, checks its size and
 * hands it to the outbound. Packets in the clear join at queue.
 */
#include "mobile/phone_sessions.h"

#include <algorithm>

#include "mobile/protocol.h"

namespace tavix::mobile {
namespace {

constexpr std::size_t max_frame_size = 900'000;
// Signed, like the count that it is compared with.
constexpr std::ptrdiff_t max_unproven_sessions = 64;

}  // namespace

void PhoneSessions::attach(Outbound outbound) {
  const MutexLock lock(mutex_);
  outbound_ = std::move(outbound);
}

void PhoneSessions::detach() {
  const MutexLock lock(mutex_);
  // Cleared under the same lock as the sessions, so a sender on another thread either finishes
  // first or finds neither.
  outbound_ = nullptr;
  sessions_.clear();
}

Result<> PhoneSessions::queue_relay_frame(const std::string& relay_id, const json::Value& packet) {
  const MutexLock lock(mutex_);
  return queue(relay_id, packet);
}

Result<> PhoneSessions::send_to_session(const std::string& relay_id, const json::Value& message) {
  const MutexLock lock(mutex_);
  // Works on the stored session and not on a copy, because sealing advances its outbound number.
  // The pointer is good only while the lock is held.
  return seal_and_queue(relay_id, *TRY(session_of(relay_id)), message);
}

void PhoneSessions::broadcast_to_phones(std::string_view event, std::string_view payload_json) {
  const MutexLock lock(mutex_);
  if (sessions_.empty()) return;
  // A payload that does not parse is replaced by a default value, and the event still goes out.
  const json::Value message =
      json::Object{{"event", event}, {"payload", json::parse(payload_json).value_or(json::Value())}};
  // Only a session that has not yet proved its phone refuses: it has nothing to be told.
  for (auto& [relay_id, session] : sessions_) seal_and_queue(relay_id, session, message).ignore();
}

void PhoneSessions::begin(const std::string& relay_id, PhoneSession session) {
  const MutexLock lock(mutex_);
  // A device's id travels in the clear, so the relay can begin any number of sessions that it never proves.
  const auto is_unproven = [](const auto& entry) { return !entry.second.authenticated; };
  // When 64 sessions are unproven, the next one ends all of them and waits alone. Authenticated
  // sessions are not touched.
  if (std::ranges::count_if(sessions_, is_unproven) >= max_unproven_sessions)
    std::erase_if(sessions_, is_unproven);
  sessions_.insert_or_assign(relay_id, std::move(session));
}

// Returns a copy that can be used without the lock. Changes to it do not reach the stored session;
// those go through authenticate and accept_sequence.
std::optional<PhoneSession> PhoneSessions::find(const std::string& relay_id) const {
  const MutexLock lock(mutex_);
  const auto found = sessions_.find(relay_id);
  return found == sessions_.end() ? std::nullopt : std::optional(found->second);
}

Result<> PhoneSessions::authenticate(const std::string& relay_id) {
  const MutexLock lock(mutex_);
  auto& session = *TRY(session_of(relay_id));
  // Must precede the message, since seal_and_queue refuses a session that is not authenticated.
  session.authenticated = true;
  return seal_and_queue(relay_id, session, json::Object{{"event", "authenticated"}});
}

Result<> PhoneSessions::accept_sequence(const std::string& relay_id, std::uint64_t sequence) {
  const MutexLock lock(mutex_);
  // Stores the number without comparing it: the packet handler has already checked that it is
  // higher than the last.
  TRY(session_of(relay_id))->inbound_seq = sequence;
  return {};
}

void PhoneSessions::end(const std::string& relay_id) {
  const MutexLock lock(mutex_);
  sessions_.erase(relay_id);
}

void PhoneSessions::end_revoked(std::string_view device_id) {
  const MutexLock lock(mutex_);
  // A device may have sessions under several relay ids, so the whole map is searched. Erasing
  // waits for a second pass, because the farewell needs the session's key and number.
  for (auto& [relay_id, session] : sessions_) {
    if (session.device_id != device_id) continue;
    // The session ends below whether or not the phone can be told.
    seal_and_queue(relay_id, session, json::Object{{"event", "revoked"}}).ignore();
  }
  std::erase_if(sessions_, [&](const auto& entry) { return entry.second.device_id == device_id; });
}

Result<PhoneSession*> PhoneSessions::session_of(const std::string& relay_id) {
  const auto found = sessions_.find(relay_id);
  if (found == sessions_.end()) return fail("session unavailable");
  return &found->second;
}

Result<> PhoneSessions::queue(const std::string& relay_id, const json::Value& packet) {
  // The packet is written as JSON text and then quoted inside the frame, which escapes its quotes:
  // the 7 characters {"a":1} take up 11. The limit is therefore tested on the finished frame.
  auto frame = json::Value(json::Object{{"packet", packet.dump()}, {"to", relay_id}}).dump();
  if (frame.size() > max_frame_size) return fail(too_large_for_transport);
  if (!outbound_) return fail("desktop disconnected");
  outbound_(std::move(frame));
  return {};
}

Result<> PhoneSessions::seal_and_queue(const std::string& relay_id, PhoneSession& session,
                                       const json::Value& message) {
  if (!session.authenticated) return fail("session not authenticated");
  // The number is used up even if sealing or queueing fails. That leaves a gap, but no number, and
  // so no IV, is used twice with one key.
  const auto sequence = ++session.outbound_seq;
  auto ciphertext = TRY(seal_mobile_packet(session.outbound_key, sequence_iv(sequence), message));
  return queue(relay_id, make_packet("data", {{"seq", sequence}, {"ct", std::move(ciphertext)}}));
}

}  // namespace tavix::mobile

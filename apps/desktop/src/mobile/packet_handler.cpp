/*
 * Takes frames from the relay and leads a phone from authentication to its commands. Each packet
 * is checked for form and routed by its kind: "pair" goes to Pairing, "auth" begins a session and
 * sends a challenge, "auth_response" proves that session, and "data" carries a sealed command. The
 * last two depend on the session that an earlier "auth" left in PhoneSessions under the same relay
 * id.
 */
#include "mobile/packet_handler.h"

#include "mobile/devices.h"
#include "mobile/pairing.h"
#include "mobile/phone_sessions.h"

namespace tavix::mobile {
namespace {

// The relay chooses the ids, and they are kept and repeated before anything is proven.
constexpr std::size_t max_relay_id_size = 1024;

}  // namespace

void PacketHandler::handle_relay_frame(std::string_view text) {
  const auto frame = json::read<RelayFrame>(text);
  if (!frame || !frame->from) return;
  // A missing type is not equal to "left", so such a frame is treated as one that may carry a
  // packet.
  if (frame->type == "left") {
    sessions_.end(*frame->from);
    pairing_.phone_left(*frame->from);
  } else if (frame->packet) {
    // A packet that cannot be read or trusted is dropped unanswered: its sender learns nothing from it.
    handle_relay_packet(*frame->from, *frame->packet).ignore();
  }
}

Result<> PacketHandler::handle_relay_packet(const std::string& relay_id, std::string_view text) {
  if (relay_id.size() > max_relay_id_size) return fail("invalid relay id");
  const auto packet = TRY(read_packet(text));
  if (packet.kind == "pair") return pairing_.request(relay_id, packet);
  if (packet.kind == "auth") return challenge(relay_id, packet);
  if (packet.kind == "auth_response") return check_response(relay_id, packet);
  // read_packet has refused every other kind, so this is "data". It has also made sure of the
  // members that the handlers dereference without a test.
  return open_data(relay_id, packet);
}

Result<> PacketHandler::challenge(const std::string& relay_id, const WirePacket& packet) {
  const auto& device_id = *packet.device_id;
  // Read before the device's state is checked, because a revoked device is answered with a proof
  // too. That proof covers the client's nonce, so it fits this attempt and no earlier one.
  const auto secret = TRY(devices_.secret_of(device_id));
  json::Object answer{{"deviceId", device_id}, {"clientNonce", *packet.client_nonce}};

  if (!TRY(devices_.mobile_device_active(device_id))) {
    answer["proof"] = sign_proof(secret, proof_text::revoked(*packet.client_nonce));
    return sessions_.queue_relay_frame(relay_id, make_packet("revoked", std::move(answer)));
  }

  // The server's nonce is new for each challenge, and with it both keys. Each direction needs a
  // key of its own because both count their own sequence numbers, from which the IVs are made:
  // packet 1 of the phone and packet 1 of the desktop would otherwise share key and IV.
  const Nonces nonces{*packet.client_nonce, new_nonce()};
  sessions_.begin(relay_id, {.device_id = device_id,
                             .nonces = nonces,
                             .inbound_key = derive_mobile_key(secret, nonces, phone_key_label),
                             .outbound_key = derive_mobile_key(secret, nonces, desktop_key_label)});
  answer["serverNonce"] = nonces.server;
  answer["proof"] = sign_proof(secret, proof_text::auth_challenge(nonces));
  return sessions_.queue_relay_frame(relay_id, make_packet("auth_challenge", std::move(answer)));
}

Result<> PacketHandler::check_response(const std::string& relay_id, const WirePacket& packet) {
  const Nonces nonces{*packet.client_nonce, *packet.server_nonce};
  const auto session = sessions_.find(relay_id);
  // The response must repeat both nonces of the latest challenge on this connection, and a session
  // can be proved only once.
  if (!session || session->authenticated || session->device_id != packet.device_id ||
      session->nonces != nonces) {
    return fail("device revoked");
  }
  // The device may have been revoked since the challenge was sent.
  TRY(devices_.require_active(session->device_id));
  const auto secret = TRY(devices_.secret_of(session->device_id));
  if (!verify_proof(secret, proof_text::auth_response(nonces), *packet.proof)) {
    // One wrong proof uses up the challenge, and the phone has to begin again with "auth".
    sessions_.end(relay_id);
    return fail("invalid proof");
  }
  return sessions_.authenticate(relay_id);
}

// Decrypts with a copy of the session, so that a large packet does not hold up a turn's deltas.
Result<> PacketHandler::open_data(const std::string& relay_id, const WirePacket& packet) {
  const auto sequence = *packet.sequence;
  const auto session = sessions_.find(relay_id);
  if (!session) return fail("session unavailable");
  if (!session->authenticated) return fail("session not authenticated");
  // Numbers must rise but may skip: after 5, 9 is accepted, and then 6 to 8 are refused. The count
  // starts at 0, so 0 itself is refused.
  if (sequence <= session->inbound_seq) return fail("replayed packet");
  const auto plaintext =
      TRY(open_mobile_packet(session->inbound_key, sequence_iv(sequence), *packet.ciphertext));
  // Recorded only after decryption, so a packet that does not open cannot use up numbers, and
  // before the command is read, so a malformed command cannot come twice. It fails if another
  // thread has ended the session meanwhile.
  TRY(sessions_.accept_sequence(relay_id, sequence));

  if (!TRY(devices_.mobile_device_active(session->device_id))) {
    sessions_.end_revoked(session->device_id);
    return fail("device revoked");
  }
  auto command = TRY(read_command(plaintext));
  on_command_(relay_id, session->device_id, std::move(command));
  return {};
}

}  // namespace tavix::mobile

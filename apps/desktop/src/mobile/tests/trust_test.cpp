/*
 * Plays the phone against the real devices, sessions, pairing and packet handler, with a callback
 * in place of the relay. Packets go in through handle(), and what the desktop sends collects in
 * sent. A session is built by challenge(), then respond(), then send_command(), which share the
 * nonces, so the order matters. Pairing reads its time from now, so tests move the clock instead
 * of waiting.
 */
#include <thread>

#include <tavix/base/encoding.h>
#include <tavix/base/text.h>

#include "chat_store/testing/store_fixture.h"
#include "mobile/mobile_control.h"

namespace tavix::mobile {
namespace {

using json::Object;
using test::error_of;
using test::must;
using testing::IsEmpty;
using testing::SizeIs;

constexpr const char* accepted = "(no error)";

class MobileTrust : public test::StoreFixture {
 protected:
  MobileTrust() {
    sessions.attach([this](const std::string& frame) {
      // The packet travels as JSON text inside the JSON frame, hence two parses.
      sent.push_back(test::parse_json(test::parse_json(frame)["packet"].string_or()));
    });
  }

  // Everything arrives under the relay id "phone", so successive calls act on the same session.
  std::string handle(std::string_view kind, Object members) {
    return error_of(handler.handle_relay_packet("phone", make_packet(kind, std::move(members)).dump()));
  }

  // The "pair" packet for a new invitation.
  Object invited() {
    const auto link = must(pairing.invite(must(net::Url::parse("https://relay")), clock.now())).url;
    // The link is cut at its dots: field 1 is the invitation and field 3 its secret. The origin
    // used here has no dot, which would shift the fields.
    const auto fields = text::split(link, ".");
    const auto proof =
        sign_proof(must(decode_base64url(fields.at(3))), proof_text::pair(fields.at(1), nonces.client));
    return {{"invite", fields.at(1)}, {"clientNonce", nonces.client}, {"proof", proof}};
  }

  void challenge() {
    ASSERT_EQ(handle("auth", {{"deviceId", device_id}, {"clientNonce", nonces.client}}), accepted);
    // The later proofs and keys need the server's nonce, which only the challenge just sent
    // contains.
    nonces.server = sent.back()["serverNonce"].string_or();
  }

  std::string respond(const json::Value& proof) {
    return handle("auth_response", {{"deviceId", device_id},
                                    {"clientNonce", nonces.client},
                                    {"serverNonce", nonces.server},
                                    {"proof", proof}});
  }

  std::string send_command(std::uint64_t sequence) {
    // Derived as a phone would do it, from the current nonces. After a change of nonces the same
    // command is sealed with another key.
    const auto key = derive_mobile_key(secret, nonces, phone_key_label);
    const auto command = json::to_value(Command{.id = new_id(), .op = "roster"});
    return handle("data",
                  {{"seq", sequence}, {"ct", must(seal_mobile_packet(key, sequence_iv(sequence), command))}});
  }

  Pairing::Moment now;
  std::vector<json::Value> sent;
  int commands = 0;
  Devices devices{*store, *credentials};
  PhoneSessions sessions;
  Pairing pairing{devices, sessions, [this] { return now; }};
  // Counts the commands that got through instead of running them.
  PacketHandler handler{devices, sessions, pairing, [this](const auto&...) { ++commands; }};

  Nonces nonces{new_nonce()};
  const std::string device_id = new_id();
  const std::string secret = std::string(secret_size, 's');
};

TEST_F(MobileTrust, AnInvitationPairsOnePhoneThatHasReadIt) {
  // The second invitation replaces this one, so its packet fails although its proof is right.
  const auto replaced = invited();
  const auto request = invited();
  auto forged = request;
  // Names the current invitation but proves knowledge of the other secret. The error is the same
  // as for a replaced one, and nothing is sent back.
  forged["proof"] = replaced.at("proof");
  EXPECT_EQ(handle("pair", replaced), "invitation expired");
  EXPECT_EQ(handle("pair", forged), "invitation expired");
  EXPECT_THAT(sent, IsEmpty());

  EXPECT_EQ(handle("pair", request), accepted);
  EXPECT_EQ(handle("pair", request), "pairing already pending");
  EXPECT_EQ(error_of(pairing.confirm("")), "verification code is no longer active");
  must(pairing.confirm(pairing.pending_code().value()));
  // Confirming uses the invitation up, so the same packet cannot pair a second phone.
  EXPECT_EQ(handle("pair", request), "invitation expired");
  EXPECT_THAT(column("SELECT name FROM mobile_devices"), testing::ElementsAre("Celular"));
}

TEST_F(MobileTrust, AnInvitationEndsAfterFiveMinutesOrWhenWithdrawn) {
  auto request = invited();
  now += 299s;
  EXPECT_EQ(handle("pair", request), accepted);
  // Now exactly 300 s have passed, and the limit itself counts as expired. A pairing that was
  // already pending gains no extra time.
  now += 1s;
  EXPECT_EQ(error_of(pairing.confirm(pairing.pending_code().value())), "invitation expired");
  EXPECT_EQ(handle("pair", request), "invitation expired");

  EXPECT_EQ(handle("pair", invited()), accepted);
  // A new invitation also drops the pairing that was pending under the former one.
  request = invited();
  EXPECT_FALSE(pairing.pending_code());
  pairing.withdraw_invitation();
  EXPECT_EQ(handle("pair", request), "invitation expired");
  EXPECT_EQ(count("mobile_devices"), 0);
}

TEST_F(MobileTrust, ADeviceIsStoredWholeOrNotAtAll) {
  // Makes only the database row fail. The secret must then not stay behind in the credential
  // store.
  execute("CREATE TRIGGER refuse BEFORE INSERT ON mobile_devices BEGIN SELECT RAISE(FAIL, 'full'); END");
  EXPECT_FALSE(devices.add(device_id, secret));
  EXPECT_EQ(error_of(devices.secret_of(device_id)), "device identity lost");

  // A store that cannot be read must be reported as such, not taken for one without secrets.
  test::write_file(credential_file, "locked");
  EXPECT_EQ(error_of(devices.add(device_id, secret)), "credential store unavailable");
  EXPECT_EQ(error_of(devices.installation_secret()), "credential store unavailable");
}

TEST_F(MobileTrust, ARelayCannotPileUpSessions) {
  must(devices.add(device_id, secret));
  challenge();
  ASSERT_EQ(respond(sign_proof(secret, proof_text::auth_response(nonces))), accepted);

  // An auth packet needs no secret, so whoever has seen one can repeat it under any number of
  // relay ids.
  const auto overheard =
      make_packet("auth", {{"deviceId", device_id}, {"clientNonce", nonces.client}}).dump();
  EXPECT_EQ(error_of(handler.handle_relay_packet(std::string(1025, 'x'), overheard)), "invalid relay id");
  // Opens 65 unproven sessions. The oldest of them gives way and the newest stays, while the
  // proven session "phone" survives although it is older than all of them.
  for (int id = 0; id <= 64; ++id) must(handler.handle_relay_packet(std::to_string(id), overheard));
  EXPECT_FALSE(sessions.find("0"));
  EXPECT_TRUE(sessions.find("64"));
  EXPECT_EQ(send_command(1), accepted);
}

TEST_F(MobileTrust, OnlyAProvenSessionOfAnActiveDeviceGetsCommandsThrough) {
  must(devices.add(device_id, secret));
  challenge();
  sessions.broadcast_to_phones("chat://delta", "{}");
  // Only the challenge was sent: the broadcast passes over a session that is not proven yet.
  EXPECT_THAT(sent, SizeIs(1));
  EXPECT_EQ(send_command(1), "session not authenticated");
  EXPECT_EQ(respond(sent.back()["proof"]), "invalid proof");  // the desktop's own, reflected
  // The failed proof ended the session, so the error is no longer that of an unproven one.
  EXPECT_EQ(send_command(1), "session unavailable");

  // A response to an earlier challenge.
  const auto earlier = nonces;
  challenge();
  // Puts the earlier nonces in place and keeps the current ones. The client's nonce is the same in
  // both, so the server's nonce alone makes the old response stale.
  const auto current = std::exchange(nonces, earlier);
  EXPECT_EQ(respond(sign_proof(secret, proof_text::auth_response(nonces))), "device revoked");
  nonces = current;
  // The stale response left the session in place, so the right one still succeeds.
  EXPECT_EQ(respond(sign_proof(secret, proof_text::auth_response(nonces))), accepted);

  // Number 99 must not be remembered from a packet that fails to decrypt, or the real commands
  // below would all count as replayed.
  EXPECT_EQ(handle("data", {{"seq", 99}, {"ct", new_nonce()}}), "decryption failed");
  // A number must exceed the last one accepted, starting above 0. Gaps are fine, so 5 may follow
  // 1, but 3 is then too late. Two commands get through, which is the count checked at the end.
  for (const auto& [sequence, is_new] : {std::pair{0, false}, {1, true}, {1, false}, {5, true}, {3, false}}) {
    EXPECT_EQ(send_command(sequence), is_new ? accepted : "replayed packet") << sequence;
  }
  must(devices.revoke(device_id));
  // Number 6 would be next in order, so the refusal comes from the revocation and not from the
  // replay check.
  EXPECT_EQ(send_command(6), "device revoked");
  EXPECT_EQ(commands, 2);
}

TEST_F(MobileTrust, PacketsLeaveInTheOrderOfTheirNumbersUntilTheRelayIsGone) {
  sessions.begin("phone", {.outbound_key = secret, .authenticated = true});
  {
    // The threads join at the end of this block, so all 4 × 250 packets are out before the checks.
    // The callback fills sent without a lock and relies on the sessions calling it one at a time.
    std::vector<std::jthread> senders;
    while (senders.size() < 4) {
      senders.emplace_back([&] {
        for (int round = 0; round < 250; ++round) sessions.broadcast_to_phones("chat://delta", "{}");
      });
    }
  }
  ASSERT_THAT(sent, SizeIs(1000));
  for (std::size_t index = 0; index < sent.size(); ++index) ASSERT_EQ(sent[index]["seq"], index + 1);

  EXPECT_EQ(error_of(sessions.send_to_session("phone", std::string(700'000, 'x'))), too_large_for_transport);
  // A packet that is a bare text makes a frame of 900,000 bytes.
  const auto filler = 900'000 - json::Value(Object{{"packet", R"("")"}, {"to", "phone"}}).dump().size();
  EXPECT_EQ(error_of(sessions.queue_relay_frame("phone", std::string(filler, 'x'))), accepted);
  EXPECT_EQ(error_of(sessions.queue_relay_frame("phone", std::string(filler + 1, 'x'))),
            too_large_for_transport);
  sessions.detach();
  EXPECT_EQ(error_of(sessions.queue_relay_frame("phone", Object())), "desktop disconnected");
}

TEST_F(MobileTrust, RevocationTellsTheDevicesProvenSessionsAndEndsThemAll) {
  const auto other_key = std::string(secret_size, 'o');
  sessions.begin("proven", {.device_id = device_id, .outbound_key = secret, .authenticated = true});
  sessions.begin("unproven", {.device_id = device_id, .outbound_key = secret});
  sessions.begin("other", {.device_id = new_id(), .outbound_key = other_key, .authenticated = true});
  sessions.end_revoked(device_id);

  // One packet for three sessions: the unproven one ends without being told, and the other device
  // hears nothing.
  ASSERT_THAT(sent, SizeIs(1));
  EXPECT_EQ(must(open_mobile_packet(secret, sequence_iv(1), sent[0]["ct"].string_or())),
            json::Value(Object{{"event", "revoked"}}));
  EXPECT_FALSE(sessions.find("proven"));
  EXPECT_FALSE(sessions.find("unproven"));
  EXPECT_TRUE(sessions.find("other"));
}

TEST_F(MobileTrust, TheRelayIsTriedOnlyWhenOnAndEverLessOften) {
  RelayOptions options;
  // Keeps a reference to the options, so the origins set below take effect on the next pass.
  RelayConnection relay(options, devices, sessions, pairing, handler);
  EXPECT_EQ(relay.run_once({}), 2s);
  EXPECT_EQ(relay.status(), RelayStatus::Disabled);

  must(devices.set_enabled(true));
  // Neither an empty origin nor one without HTTPS gives an address, so no connection is attempted
  // and the backoff stays at zero.
  for (const auto* origin : {"", "http://127.0.0.1"}) {
    options.origin = origin;
    EXPECT_EQ(relay.run_once({}), 5s);
    EXPECT_EQ(relay.status(), RelayStatus::Unavailable);
  }

  options.origin = "https://127.0.0.1:1";
  for (const auto pause : {2s, 4s, 8s, 16s, 32s, 60s, 60s}) {
    // Rounding down removes the jitter of less than a second: a pause of 2.7 s counts as 2 s.
    EXPECT_EQ(std::chrono::floor<std::chrono::seconds>(relay.run_once({})), pause);
    EXPECT_EQ(relay.status(), RelayStatus::Disconnected);
  }
}

}  // namespace
}  // namespace tavix::mobile

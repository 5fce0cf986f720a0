/*
 * Pins the format that phone and desktop share: proofs, keys and sealed packets against a file of
 * fixed vectors, then the error for each kind of malformed packet or command. Only one error comes
 * back per input, so an input with several faults also fixes the order of the checks. Changing an
 * expected value here means changing what phones must send.
 */
#include "mobile/protocol.h"

#include <tavix/base/encoding.h>
#include <tavix/testing/paths.h>
#include <tavix/testing/testing.h>

#include "mobile/cryptography.h"

namespace tavix::mobile {
namespace {

using json::Object;
using test::error_of;
using test::must;

constexpr const char* accepted = "(no error)";

TEST(MobileProtocol, MatchesThePublishedVectors) {
  const auto vectors =
      test::parse_json(test::read_file(test::source_path("docs/mobile-protocol-vectors.json")));
  // Secrets, keys and explicit IVs stand in the file as base64url, while the functions under test
  // take raw bytes.
  const auto bytes = [](const json::Value& text) { return must(decode_base64url(text.string_or())); };
  const auto invitation = bytes(vectors["invitationSecret"]);
  const auto device = bytes(vectors["deviceSecret"]);
  const auto invite = vectors["invite"].string_or();
  const Nonces nonces{vectors["clientNonce"].string_or(), vectors["serverNonce"].string_or()};

  EXPECT_EQ(vectors["verificationCode"], verification_code(invitation, nonces));
  // Compares the whole object, so a proof added to or missing from the file fails too.
  EXPECT_EQ(vectors["proofs"],
            Object({{"pair", sign_proof(invitation, proof_text::pair(invite, nonces.client))},
                    {"pair_challenge", sign_proof(invitation, proof_text::pair_challenge(invite, nonces))},
                    {"auth_challenge", sign_proof(device, proof_text::auth_challenge(nonces))},
                    {"auth_response", sign_proof(device, proof_text::auth_response(nonces))},
                    {"revoked", sign_proof(device, proof_text::revoked(nonces.client))}}));
  // The pairing key comes from the invitation's secret, the other two from the device's. Separate
  // labels give each direction its own key, so equal sequence numbers in both directions do not
  // reuse a key with the same IV.
  EXPECT_EQ(bytes(vectors["keys"]["pairing"]), derive_mobile_key(invitation, nonces, pairing_label));
  EXPECT_EQ(bytes(vectors["keys"]["phone"]), derive_mobile_key(device, nonces, phone_key_label));
  EXPECT_EQ(bytes(vectors["keys"]["desktop"]), derive_mobile_key(device, nonces, desktop_key_label));

  // An empty list would skip the loop and let the test pass without checking anything.
  ASSERT_FALSE(vectors["sealed"].elements().empty());
  for (const auto& sealed : vectors["sealed"].elements()) {
    const auto key = bytes(vectors["keys"][sealed["key"].string_or()]);
    const auto sequence = sealed["seq"].as_unsigned();
    // A vector with a sequence number also tests how the IV is derived from it. One without a
    // number brings its own IV.
    const auto iv = sequence ? sequence_iv(*sequence) : bytes(sealed["iv"]);
    const auto plaintext = test::parse_json(sealed["plaintext"].string_or());
    // Sealing has no randomness of its own once key and IV are given, so the ciphertext can be
    // compared exactly. That also fixes how the JSON is written out, down to the order of members.
    EXPECT_EQ(sealed["ct"], must(seal_mobile_packet(key, iv, plaintext)));
    EXPECT_EQ(must(open_mobile_packet(key, iv, sealed["ct"].string_or())), plaintext);
  }
}

TEST(MobileProtocol, ReadsOnlyWellFormedPackets) {
  const auto padded = [](std::size_t size) {
    // Fills up with trailing spaces, which JSON allows, so that the first two cases differ in size
    // alone.
    return fmt::format("{:{}}", R"({"v":1,"t":"data","seq":1,"ct":""})", size);
  };
  // The version must be an integer in range: 2 is unsupported, but 1.0, "1" and 256 are invalid.
  // Repeated or unknown members and trailing text are refused. The array form gives members by
  // position, with null for those left out, and its sequence number is the largest that 64 bits
  // hold. Missing members are reported before bad values: an empty proof passes as present, and
  // then the short nonce is refused. A nonce with "=" padding is invalid, while a device id may
  // have braces and capitals.
  const std::pair<std::string, const char*> cases[] = {
      {padded(max_packet_size), accepted},
      {padded(max_packet_size + 1), "message too large"},
      {R"({"v":2,"t":"pair"})", "unsupported protocol"},
      {R"({"v":1.0,"t":"pair"})", "invalid packet"},
      {R"({"v":"1","t":"pair"})", "invalid packet"},
      {R"({"v":256,"t":"pair"})", "invalid packet"},
      {R"({"t":"pair"})", "invalid packet"},
      {R"({"v":1,"v":1,"t":"pair"})", "invalid packet"},
      {R"({"v":1,"t":"data","seq":1,"ct":""} {})", "invalid packet"},
      {R"([1,"data",null,null,null,null,null,18446744073709551615,""])", accepted},
      {R"({"v":1,"t":"data","seq":1,"ct":"","iv":""})", "invalid packet"},
      {R"({"v":1,"t":"data","seq":-1,"ct":""})", "invalid packet"},
      {R"({"v":1,"t":"pair_challenge"})", "unsupported packet"},
      {R"({"v":1,"t":"pair"})", "invite missing"},
      {R"({"v":1,"t":"pair","invite":""})", "nonce missing"},
      {R"({"v":1,"t":"pair","invite":"","clientNonce":"AAAA"})", "proof missing"},
      {R"({"v":1,"t":"pair","invite":"","clientNonce":"AAAA","proof":""})", "invalid nonce"},
      {R"({"v":1,"t":"pair","invite":"","clientNonce":")" + new_nonce() + "=\",\"proof\":\"\"}",
       "invalid nonce"},
      {R"({"v":1,"t":"auth"})", "device missing"},
      {R"({"v":1,"t":"auth","deviceId":""})", "nonce missing"},
      {R"({"v":1,"t":"auth","deviceId":"installation","clientNonce":")" + new_nonce() + "\"}",
       "invalid identity"},
      {R"({"v":1,"t":"auth","deviceId":"{6F9619FF-8B86-4011-B42D-00C04FC964FF}","clientNonce":")" +
           new_nonce() + "\"}",
       accepted},
      {R"({"v":1,"t":"auth_response","deviceId":"","clientNonce":""})", "nonce missing"},
      {R"({"v":1,"t":"auth_response","deviceId":"","clientNonce":"","serverNonce":""})", "proof missing"},
      {R"({"v":1,"t":"data","seq":null,"ct":""})", "sequence missing"},
      {R"({"v":1,"t":"data","seq":1})", "ciphertext missing"},
  };
  // Shows only the start of the text on a failure, since two of the inputs are as long as a packet
  // may be.
  for (const auto& [text, error] : cases) EXPECT_EQ(error_of(read_packet(text)), error) << text.substr(0, 99);
}

TEST(MobileProtocol, ChecksCommandsAndTheirArguments) {
  const auto id = new_id();
  // The object lacks its arguments. In the array form, a wrong version and a malformed id give the
  // same error.
  EXPECT_EQ(error_of(read_command(Object{{"v", 1}, {"id", id}, {"op", "roster"}})), "invalid command");
  EXPECT_EQ(error_of(read_command(json::Array{2, id, "roster", Object()})), "invalid command id");
  EXPECT_EQ(error_of(read_command(json::Array{1, "7", "roster", Object()})), "invalid command id");

  // The names of the arguments are checked before their values, and a missing threadId counts as
  // unexpected arguments too. Among the values, an empty before is reported ahead of an empty
  // threadId, and a bad botId ahead of empty content. An instruction may have 32,000 characters
  // but not one more, and a decision must be a boolean, not the text "true".
  const std::tuple<const char*, json::Value, const char*> cases[] = {
      {"Roster", Object(), "unsupported operation"},
      {"roster", json::Array(), "arguments must be an object"},
      {"roster", Object{{"botId", id}}, "unexpected command arguments"},
      {"messages", Object{{"before", id}}, "unexpected command arguments"},
      {"cancel", Object{{"threadId", id}, {"before", id}}, "unexpected command arguments"},
      {"messages", Object{{"threadId", ""}, {"before", ""}}, "before is required"},
      {"messages", Object{{"threadId", id}, {"before", "x"}}, "invalid message cursor"},
      {"start", Object{{"botId", "x"}, {"content", ""}}, "invalid botId"},
      {"start", Object{{"botId", id}, {"content", 1}}, "content is required"},
      {"start", Object{{"botId", id}, {"content", std::string(32'000, 'x')}}, accepted},
      {"start", Object{{"botId", id}, {"content", std::string(32'001, 'x')}}, "instruction is too long"},
      {"decide", Object{{"approvalId", id}, {"approved", "true"}}, "invalid decision"},
  };
  for (const auto& [op, args, error] : cases) {
    EXPECT_EQ(error_of(validate_mobile_command({.id = id, .op = op, .args = args})), error) << op;
  }
}

}  // namespace
}  // namespace tavix::mobile

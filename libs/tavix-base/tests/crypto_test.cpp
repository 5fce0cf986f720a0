#include <tavix/base/crypto.h>
#include <tavix/base/encoding.h>
#include <tavix/base/uuid.h>
#include <tavix/testing/testing.h>

namespace tavix {
namespace {

using test::must;

TEST(Encoding, IsStrict) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"\xFB\xFF\xFE", "+//+"}};
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(encode_base64(bytes), text);
    EXPECT_EQ(must(decode_base64(text)), bytes);
  }
  for (const auto* text : {"Zg", "Zg=", "Zh==", "Z===", "Zm8=\n", "-__-", "Zg==Zg==", "===="}) {
    EXPECT_FALSE(decode_base64(text)) << text;
  }
  EXPECT_EQ(encode_base64url("\xFB\xFF"), "-_8");
  for (const auto* text : {"Zg==", "+/8", "Z"}) EXPECT_FALSE(decode_base64url(text)) << text;
  EXPECT_EQ(must(decode_hex("fF00")), std::string("\xFF\0", 2));
  EXPECT_FALSE(decode_hex("abc"));
}

TEST(Crypto, MatchesPublishedVectors) {
  EXPECT_EQ(crypto::sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // RFC 5869, test case 3.
  EXPECT_EQ(encode_hex(crypto::hkdf_sha256(std::string(22, '\x0b'), "", "", 42)),
            "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8");
  // The GCM paper, test case 14.
  EXPECT_EQ(
      encode_hex(must(crypto::seal(std::string(32, '\0'), std::string(12, '\0'), std::string(16, '\0')))),
      "cea7403d4d606b6e074ec5d3baf39d18d0d1c8a799996bf0265b98b5d48ab919");
  EXPECT_EQ(crypto::fnv1a_64("a"), 0xaf63dc4c8601ec8c);
  EXPECT_EQ(crypto::fnv1a_64("\xFF"), 0xaf64724c8602eb6e);
}

TEST(Crypto, UnsealsOnlyWhatWasSealed) {
  const auto key = crypto::random_bytes(crypto::aes_key_size);
  const auto nonce = crypto::random_bytes(crypto::aes_nonce_size);
  auto sealed = must(crypto::seal(key, nonce, "secret", "label"));
  EXPECT_EQ(must(crypto::unseal(key, nonce, sealed, "label")), "secret");
  EXPECT_FALSE(crypto::unseal(key, nonce, sealed, "other"));
  EXPECT_FALSE(crypto::unseal(key, "short", sealed, "label"));
  EXPECT_FALSE(crypto::unseal(key, nonce, "tiny", "label"));
  sealed[0] ^= 1;
  EXPECT_FALSE(crypto::unseal(key, nonce, sealed, "label"));
}

TEST(Uuid, ReadsEveryFormAndWritesOne) {
  EXPECT_THAT(new_id(),
              testing::MatchesRegex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"));
  const std::string id = "67e55044-10b1-426f-9247-bb680e5fe0c8";
  for (const auto& text : {id, "{" + id + "}", "urn:uuid:" + id, "URN:Uuid:" + id,
                           std::string("67E5504410B1426F9247BB680E5FE0C8")}) {
    EXPECT_EQ(must(Uuid::parse(text)).to_string(), id);
  }
  for (const auto* text :
       {"", "../67e55044", "67e5504-410b1-426f-9247-bb680e5fe0c8", "67e55044-10b1-426f-9247-bb680e5fe0cg"}) {
    EXPECT_FALSE(Uuid::parse(text)) << text;
  }
}

}  // namespace
}  // namespace tavix

#include <tavix/base/known_secrets.h>
#include <tavix/testing/testing.h>

namespace tavix {
namespace {

using test::parse_json;

TEST(KnownSecrets, TakesEverySecretOutOfATextAndAValue) {
  KnownSecrets secrets;
  secrets.learn("sk-live-0123456789");
  secrets.learn("sk-live-0123", "${SHORTER}");
  secrets.learn("Bearer tok_abcdefgh", "[header]");
  secrets.learn("pa\"ss\\word-123");
  secrets.learn("short");
  secrets.learn("sk-live-0123", "***");

  EXPECT_EQ(secrets.conceal("key sk-live-0123456789, sk-live-0123 and sk-live-0123456789."),
            "key ***, ${SHORTER} and ***.");
  EXPECT_EQ(secrets.conceal("echo: tok_abcdefgh"), "echo: [header]");
  EXPECT_EQ(secrets.conceal("a short text"), "a short text");
  // As a JSON text carries it.
  EXPECT_EQ(secrets.conceal(R"({"said":"pa\"ss\\word-123"})"), R"({"said":"***"})");

  const json::Value result = json::Object{
      {"content", json::Array{json::Object{{"type", "text"}, {"text", "got sk-live-0123456789"}}}},
      {"sk-live-0123456789", 1},
      {"isError", true}};
  EXPECT_EQ(secrets.conceal_value(result).dump(),
            R"({"***":1,"content":[{"text":"got ***","type":"text"}],"isError":true})");
  EXPECT_TRUE(secrets.appears_in("xx tok_abcdefgh"));
  EXPECT_FALSE(secrets.appears_in("tok_abcdefg"));
}

TEST(KnownSecrets, LearnsTheSecretsOfAValueByTheirNames) {
  KnownSecrets secrets;
  secrets.learn_secrets_of(
      parse_json(R"({"email": "ada@example.com", "tokens": {"access_token": "access-1234",
      "expires_at": 12345678, "list": [{"Refresh_Token": "refresh-5678"}], "api_key": "key-00001"}})"));
  EXPECT_EQ(secrets.conceal("ada@example.com access-1234 refresh-5678 key-00001 12345678"),
            "ada@example.com *** *** *** 12345678");
}

TEST(KnownSecrets, TellsHowMuchOfATailMayBeginASecret) {
  KnownSecrets secrets;
  secrets.learn("abcdefghij");
  secrets.learn("xxxxyyyyzz");
  const struct {
    std::string_view text;
    std::size_t unfinished;
  } cases[] = {{"hello", 0}, {"hello abc", 3}, {"hello abcdefghi", 9}, {"abcdefghij", 0},
               {"a", 1},     {"xxxxx", 4},     {"zxxxxyyyyz", 9}};
  for (const auto& [text, unfinished] : cases) EXPECT_EQ(secrets.unfinished_size(text), unfinished) << text;
}

}  // namespace
}  // namespace tavix

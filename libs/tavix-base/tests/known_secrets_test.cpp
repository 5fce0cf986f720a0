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

TEST(KnownSecrets, LeavesAValueTooLongForAnySecret) {
  KnownSecrets secrets;
  const std::string pasted(KnownSecrets::max_secret_size + 1, 'x');
  secrets.learn(pasted);
  secrets.learn(std::string(KnownSecrets::max_secret_size, 'y'));
  EXPECT_EQ(secrets.conceal(pasted), pasted);
  EXPECT_EQ(secrets.conceal(std::string(KnownSecrets::max_secret_size, 'y')), "***");
}

TEST(KnownSecrets, FindsASecretAtEveryPlaceHoweverManyBytesBeginOne) {
  // Few bytes that begin a secret are looked for a word at a time, many a byte at a time.
  const std::vector<std::vector<std::string>> learned = {
      {"éàsecret1"},
      {"sk-secret", "ab-secret", "Zz-secret", "€€-secret"},
      {"1secret1", "2secret2", "3secret3", "4secret4", "5secret5"}};
  const std::string filler = "x ÿé sk ab € 1 2 3 4 5 Z z-é-àb ÿ-ssssssss";
  for (const auto& secrets_learned : learned) {
    KnownSecrets secrets;
    for (const auto& secret : secrets_learned) secrets.learn(secret);
    EXPECT_EQ(secrets.conceal(filler), filler);
    for (const auto& secret : secrets_learned) {
      for (std::size_t at = 0; at <= filler.size(); ++at) {
        const auto text = filler.substr(0, at) + secret + filler.substr(at);
        EXPECT_EQ(secrets.conceal(text), filler.substr(0, at) + "***" + filler.substr(at)) << secret << at;
        EXPECT_TRUE(secrets.appears_in(text)) << secret << at;
      }
    }
  }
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
  for (const auto& [text, unfinished] : cases) {
    std::string shown;
    EXPECT_EQ(text.size() - secrets.conceal_finished(text, shown), unfinished) << text;
    EXPECT_EQ(shown, secrets.conceal(text.substr(0, text.size() - unfinished))) << text;
  }
}

TEST(KnownSecrets, FindsOverlappingAndNestedSecretsLeftmostAndLongest) {
  KnownSecrets secrets;
  secrets.learn("abcdefgh", "[A]");
  secrets.learn("efghijkl", "[B]");
  secrets.learn("xyabcdefghzz", "[C]");
  secrets.learn("cdefghij", "[D]");
  const struct {
    std::string_view text, shown;
  } cases[] = {
      {"abcdefghijkl", "[A]ijkl"},         // the one that begins first, although others overlap it
      {"zabcdefghefghijklz", "z[A][B]z"},  // one after the other
      {"xyabcdefghzz", "[C]"},             // the whole, not the one inside it
      {"xyabcdefghz", "xy[A]z"},           // the outer one unfinished: the inner one
      {"abcdefgcdefghij", "abcdefg[D]"},   // a false start, then a secret inside it
      {"abcdefgabcdefgh!", "abcdefg[A]!"},
  };
  for (const auto& [text, shown] : cases) {
    EXPECT_EQ(secrets.conceal(text), shown) << text;
    EXPECT_TRUE(secrets.appears_in(text)) << text;
  }
}

TEST(KnownSecrets, HoldsBackASecretSplitAtEveryPlace) {
  KnownSecrets secrets;
  secrets.learn("sk-0123456789");
  secrets.learn("sk-0123456789-long");
  secrets.learn("0123abcd9999");
  // One inside another, which ends after it.
  secrets.learn("abcd9999", "[inner]");
  secrets.learn("xy-abcd9999-z", "[outer]");
  const std::string text =
      "key sk-0123456789 then sk-0123456789-long and 0123abcd9999, xy-abcd9999-z, xy-abcd9999!";
  // As a streamed reply is shown: each piece joined to what was held back, the unfinished tail held back
  // again, and the rest concealed.
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    std::string shown, held;
    for (const auto piece : {std::string_view(text).substr(0, cut), std::string_view(text).substr(cut)}) {
      held += piece;
      held.erase(0, secrets.conceal_finished(held, shown));
    }
    EXPECT_EQ(shown + secrets.conceal(held), "key *** then *** and ***, [outer], xy-[inner]!") << cut;
  }
}

// A text is concealed before it is cut, and no cut ends inside a secret: one that the cut would split is
// kept whole, as its stand-in, at the end of a beginning and at the start of an end.
TEST(KnownSecrets, CutsAConcealedTextOutsideEverySecret) {
  KnownSecrets secrets;
  secrets.learn("sk-0123456789abcdef");
  const std::string text = "head sk-0123456789abcdef tail";
  const struct {
    std::size_t size;
    std::string first, last;
  } cases[] = {
      {0, "", ""},
      {5, "head ", " tail"},
      {6, "head ***", "*** tail"},
      {23, "head ***", "*** tail"},
      {24, "head ***", "*** tail"},
      {25, "head *** ", " *** tail"},
      {100, "head *** tail", "head *** tail"},
  };
  for (const auto& [size, first, last] : cases) {
    EXPECT_EQ(secrets.conceal_first_bytes(text, size), first) << size;
    EXPECT_EQ(secrets.conceal_last_bytes(text, size), last) << size;
  }

  // A provider's error body whose key begins a few bytes before the cut.
  const auto body = std::string(65'520, 'x') + "sk-0123456789abcdef and more";
  EXPECT_TRUE(secrets.conceal_first_bytes(body, 64 * 1024) == std::string(65'520, 'x') + "***");
  // A server's standard error whose tail would begin inside the secret.
  const auto said = "token sk-0123456789abcdef" + std::string(3'990, 'y');
  EXPECT_TRUE(secrets.conceal_last_bytes(said, 4'000) == "***" + std::string(3'990, 'y'));
}

}  // namespace
}  // namespace tavix

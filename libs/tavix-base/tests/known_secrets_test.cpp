#include <future>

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

// What the program keeps is learned before the first conceal of any road, so that what a peer says before
// any turn is concealed of it; the conceals that the learning runs itself go on with what is known. A first
// attempt that could not learn it all is tried again only by the roads that ask (`learn_kept`), and one
// that has learned it all is not tried again.
TEST(KnownSecrets, LearnsWhatIsKeptBeforeTheFirstConceal) {
  KnownSecrets secrets;
  int asked = 0;
  bool learned_all = false;
  std::string during;
  secrets.learn_kept_with([&] {
    ++asked;
    during = secrets.conceal("read sk-kept-0123456789");
    secrets.learn("sk-kept-0123456789");
    return learned_all;
  });
  // Not while the program is put together.
  EXPECT_EQ(secrets.conceal("early sk-kept-0123456789"), "early sk-kept-0123456789");
  EXPECT_EQ(asked, 0);
  secrets.learn_kept_before_conceals();
  EXPECT_EQ(secrets.conceal("mail: sk-kept-0123456789"), "mail: ***");
  EXPECT_EQ(during, "read sk-kept-0123456789");
  const auto value = parse_json(R"({"text": "sk-kept-0123456789"})");
  for (int conceal = 0; conceal < 3; ++conceal) {
    EXPECT_EQ(secrets.conceal_value(value).dump(), R"({"text":"***"})");
    EXPECT_FALSE(secrets.appears_in("nothing"));
  }
  EXPECT_EQ(asked, 1);
  secrets.learn_kept();
  EXPECT_EQ(asked, 2);
  learned_all = true;
  secrets.learn_kept();
  secrets.learn_kept();
  EXPECT_EQ(asked, 3);
}

// A search on another thread, or a stream that goes on, is not held up while a secret is learned: the new
// search is built outside the lock that they take, and until it is in place they go on with what was known.
TEST(KnownSecrets, SearchesMeanwhileWhileASecretIsLearned) {
  KnownSecrets secrets;
  secrets.learn("Old7secret-value");
  const std::string text = "Old7secret-value New7secret-value";
  KnownSecrets::Stream stream(secrets);
  std::string streamed = stream.add("Old7secret-val");
  std::string meanwhile;
  int builds = 0;
  secrets.while_building([&] {
    ++builds;
    if (builds > 1) return;
    // A learner that held the lock would keep this search waiting until the end of the build, which waits
    // for it: the guard below only keeps such a fault from hanging the tests.
    auto search = std::async(std::launch::async, [&] { return secrets.conceal(text); });
    ASSERT_EQ(search.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    meanwhile = search.get();
    streamed += stream.add("ue and");
  });
  secrets.learn("New7secret-value");
  EXPECT_EQ(meanwhile, "*** New7secret-value");
  EXPECT_EQ(secrets.conceal(text), "*** ***");
  streamed += stream.add(" New7secret-value.");
  streamed += stream.finish();
  EXPECT_EQ(streamed, "*** and ***.");

  // What is learned in a batch is found once it ends, with one build for it all; an inner batch's once that
  // ends.
  {
    const KnownSecrets::Batch batch(secrets);
    for (const auto* secret : {"Batch1secret-one", "Batch2secret-two", "Old7secret-value"})
      secrets.learn(secret);
    {
      const KnownSecrets::Batch inner(secrets);
      secrets.learn("Batch3secret-three");
    }
    EXPECT_EQ(secrets.conceal("Batch1secret-one Batch3secret-three"), "Batch1secret-one ***");
  }
  EXPECT_EQ(builds, 3);
  EXPECT_EQ(secrets.conceal("Batch1secret-one Batch2secret-two Batch3secret-three"), "*** *** ***");
  // What is known already builds nothing.
  secrets.learn("Batch2secret-two");
  EXPECT_EQ(builds, 3);
}

TEST(KnownSecrets, LeavesAValueTooLongForAnySecret) {
  KnownSecrets secrets;
  const std::string pasted(KnownSecrets::max_secret_size + 1, 'x');
  secrets.learn(pasted);
  std::string longest;
  while (longest.size() < KnownSecrets::max_secret_size) longest += "y7Q-z";
  longest.resize(KnownSecrets::max_secret_size);
  secrets.learn(longest);
  EXPECT_EQ(secrets.conceal(pasted), pasted);
  EXPECT_EQ(secrets.conceal(longest), "***");
}

TEST(KnownSecrets, FindsASecretAtEveryPlaceHoweverManyBytesBeginOne) {
  // Few bytes that begin a secret are looked for a word at a time, many a byte at a time.
  const std::vector<std::vector<std::string>> learned = {
      {"éàsecret1"},
      {"sk-secr3t", "ab-secr3t", "Zz-secr3t", "€€-secr3t"},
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
  secrets.learn("ab3defgh1j");
  secrets.learn("xxxx5678zz");
  const struct {
    std::string_view text;
    std::size_t unfinished;
  } cases[] = {{"hello", 0}, {"hello ab3", 3}, {"hello ab3defgh1", 9}, {"ab3defgh1j", 0},
               {"a", 1},     {"xxxxx", 4},     {"zxxxx5678z", 9}};
  for (const auto& [text, unfinished] : cases) {
    std::string shown;
    EXPECT_EQ(text.size() - secrets.conceal_finished(text, shown), unfinished) << text;
    EXPECT_EQ(shown, secrets.conceal(text.substr(0, text.size() - unfinished))) << text;
  }
}

TEST(KnownSecrets, FindsOverlappingAndNestedSecretsLeftmostAndLongest) {
  KnownSecrets secrets;
  secrets.learn("ab3defgh", "[A]");
  secrets.learn("efgh1jkl", "[B]");
  secrets.learn("xyab3defghzz", "[C]");
  secrets.learn("3defgh1j", "[D]");
  const struct {
    std::string_view text, shown;
  } cases[] = {
      {"ab3defgh1jkl", "[A]1jkl"},         // the one that begins first, although others overlap it
      {"zab3defghefgh1jklz", "z[A][B]z"},  // one after the other
      {"xyab3defghzz", "[C]"},             // the whole, not the one inside it
      {"xyab3defghz", "xy[A]z"},           // the outer one unfinished: the inner one
      {"ab3defg3defgh1j", "ab3defg[D]"},   // a false start, then a secret inside it
      {"ab3defgab3defgh!", "ab3defg[A]!"},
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

    KnownSecrets::Stream stream(secrets);
    std::string streamed = stream.add(std::string_view(text).substr(0, cut));
    streamed += stream.add(std::string_view(text).substr(cut));
    EXPECT_EQ(streamed + stream.finish(), "key *** then *** and ***, [outer], xy-[inner]!") << cut;
  }
}

// What is left of a text once the value alone, in the form that its place says, is learned.
std::string concealed_once_learned(std::string_view value, secret_rules::Form form, std::string_view said) {
  KnownSecrets secrets;
  secrets.learn(value, KnownSecrets::mark, form);
  return secrets.conceal(said);
}

// The rules of docs/architecture.md ("What is learned"), a row each: a value as a place gives it, and what
// of an ordinary text that holds it is then hidden.
TEST(KnownSecrets, LearnsOnlyWhatIsASecret) {
  const struct {
    std::string_view value, said, shown;
  } cases[] = {
      // Never secrets, wherever they stand.
      {"password", "const password = 1;", "const password = 1;"},
      {"/home/ada/project", "ls /home/ada/project/docs", "ls /home/ada/project/docs"},
      {"localhost:8080", "http://localhost:8080/api", "http://localhost:8080/api"},
      {"https://a.test/api/v1", "see https://a.test/api/v1", "see https://a.test/api/v1"},
      {"application/json", R"("application/json")", R"("application/json")"},
      {"international", "an international desk", "an international desk"},
      {"AAAAAAAAAAAA", "AAAAAAAAAAAA!", "AAAAAAAAAAAA!"},
      {"12121212", "call 12121212", "call 12121212"},
      // Several words: whole, and alone only a word that looks like a key.
      {"my favourite mountain", "My favourite mountain, my favourite mountain.",
       "My favourite mountain, ***."},
      {"Platform Engineering", "Platform and Engineering", "Platform and Engineering"},
      {"Bearer tok_9a8b7c6d", "sent tok_9a8b7c6d", "sent ***"},
      // A PEM block: its body, never its armour.
      {"-----BEGIN PRIVATE KEY-----\nMIIEvQIBADANBgkqhkiG9w0BAQEFAASC\n-----END PRIVATE KEY-----\n",
       "-----BEGIN CERTIFICATE----- MIIEvQIBADANBgkqhkiG9w0BAQEFAASC", "-----BEGIN CERTIFICATE----- ***"},
      // JSON: the members named like secrets, never the field names or the punctuation.
      {"{\n  \"project_id\": \"my-project\",\n  \"private_key\": \"k3y-0f-th3-acc0unt\"\n}",
       R"("project_id": "my-project", "private_key": "k3y-0f-th3-acc0unt")",
       R"("project_id": "my-project", "private_key": "***")"},
      // A service account's key file, whose key is a PEM block written on one line: the key's lines, and the
      // members named like secrets, as a server that read the file would say them.
      {R"({"type": "service_account", "private_key_id": "3f1e2d4c5b6a7988", )"
       R"("private_key": "-----BEGIN PRIVATE KEY-----\nMIIEvQIBADANBgkqhkiG9w0BAQEFAASC\n-----END PRIVATE KEY-----\n"})",
       "key 3f1e2d4c5b6a7988: line MIIEvQIBADANBgkqhkiG9w0BAQEFAASC of a service_account",
       "key ***: line *** of a service_account"},
      // An address gives its credentials.
      {"postgres://ada:s3cr3t-pw@db/shop", "password s3cr3t-pw for db", "password *** for db"},
      {"https://mcp.test/s/Zk8Qx2LmP9wRt5Vy/mcp", "GET /s/Zk8Qx2LmP9wRt5Vy/mcp", "GET /s/***/mcp"},
      {"https://b.test/f?X-Amz-Signature=9f86d081884c7d65&code=a1b2c3d4e5",
       "sig 9f86d081884c7d65 code a1b2c3d4e5", "sig *** code ***"},
      // As the address escapes it, and as the peer that reads the address repeats it.
      {"https://b.test/mcp?access_token=Ab12%2BCd34%2FEf56gh",
       "got Ab12%2BCd34%2FEf56gh, no Ab12+Cd34/Ef56gh", "got ***, no ***"},
      {"postgres://ada:p%40ss-w0rd9@db/shop", "password p@ss-w0rd9 for db", "password *** for db"},
      // A webhook's address is a key whole, however plain its parts; another address of the same host is not.
      {"https://hooks.slack.com/services/T024BE7LD/B01ABCDEF12/aBcDeFgHiJkLmNoPqRsTuVwX",
       "posted to https://hooks.slack.com/services/T024BE7LD/B01ABCDEF12/aBcDeFgHiJkLmNoPqRsTuVwX, see "
       "https://hooks.slack.com/",
       "posted to ***, see https://hooks.slack.com/"},
      {"https://hooks.zapier.com/hooks/catch/1234567/3abcde1/",
       "sent to https://hooks.zapier.com/hooks/catch/1234567/3abcde1/ and https://zapier.com/apps",
       "sent to *** and https://zapier.com/apps"},
      {"https://discord.com/api/webhooks/1234567890/abcdefghijklmnop",
       "at https://discord.com/api/webhooks/1234567890/abcdefghijklmnop", "at ***"},
      {"https://react.dev/reference/react/hooks", "see https://react.dev/reference/react/hooks",
       "see https://react.dev/reference/react/hooks"},
      {"https://docs.github.com/en/webhooks/using-webhooks",
       "see https://docs.github.com/en/webhooks/using-webhooks",
       "see https://docs.github.com/en/webhooks/using-webhooks"},
      // A key.
      {"sk-live-0123456789", "key sk-live-0123456789", "key ***"},
      {"/3xQk9aZ2mPqLw8Rt+Q==", "key /3xQk9aZ2mPqLw8Rt+Q==", "key ***"},
      {"31415926535897", R"({"pin":31415926535897})", R"({"pin":***})"},
  };
  for (const auto& [value, said, shown] : cases)
    EXPECT_EQ(concealed_once_learned(value, secret_rules::Form::Secret, said), shown) << value;
}

// The forms of secrets that people use, each as its place gives it, and what of a text that holds it is then
// hidden.
TEST(KnownSecrets, LearnsTheFormsThatPeopleUse) {
  using enum secret_rules::Form;
  const struct {
    std::string_view value;
    secret_rules::Form form;
    std::string_view said, shown;
  } cases[] = {
      // A cookie's value alone, which servers echo, and not a cookie that carries no credential.
      {"session=Zx81Qa7Lm2Rt9Vb4; theme=dark", Cookie, "sid Zx81Qa7Lm2Rt9Vb4, theme=dark",
       "sid ***, theme=dark"},
      {"session=Zx81Qa7Lm2Rt9Vb4; theme=dark", Secret, "sid Zx81Qa7Lm2Rt9Vb4, theme=dark",
       "sid ***, theme=dark"},
      {"PHPSESSID=k2j4h5g6f7d8s9a0q1w2; lang=en", Cookie, "id k2j4h5g6f7d8s9a0q1w2", "id ***"},
      {"sid=Zx81Qa7Lm2Rt9Vb4; Expires=Wed, 21 Oct 2026 07:28:00 GMT; HttpOnly", Cookie,
       "Zx81Qa7Lm2Rt9Vb4 until Wed, 21 Oct 2026 07:28:00 GMT", "*** until Wed, 21 Oct 2026 07:28:00 GMT"},
      {"session=Zx81Qa7Lm2Rt9Vb4", Secret, "sid Zx81Qa7Lm2Rt9Vb4", "sid ***"},
      {"connect.sid=s%3AaBcDeF123.xyz", Cookie, "got s:aBcDeF123.xyz", "got ***"},
      {"__Secure-next-auth.session-token=eyJhbGciOiJkaXIifQ..x9; Path=/; HttpOnly", Cookie,
       "token eyJhbGciOiJkaXIifQ..x9 at Path=/", "token *** at Path=/"},
      // App passwords: a Gmail one of 16 small letters, an Apple one; random letters under any secret's name.
      {"qwhxkzmtpfjrlbve", Password, "pass qwhxkzmtpfjrlbve", "pass ***"},
      {"qwhxkzmtpfjrlbve", Secret, "key qwhxkzmtpfjrlbve", "key ***"},
      {"xkqv-mrzt-hbnw-plfj", Password, "pass xkqv-mrzt-hbnw-plfj", "pass ***"},
      // A passphrase, and what only looks like an address or a path, as a password.
      {"correct-horse-battery-staple", Password, "is correct-horse-battery-staple", "is ***"},
      {"P@ssw0rd.2024", Password, "login P@ssw0rd.2024", "login ***"},
      {"P@ssw0rd.2024", Secret, "login P@ssw0rd.2024", "login ***"},
      {"/Tr0ub4dor&3x", Password, "login /Tr0ub4dor&3x", "login ***"},
      // A password with a raw "#", "?" or "/", as address parsers read it.
      {"postgres://ada:p#ss/w?rd9@db/shop", Secret, "password p#ss/w?rd9 for db", "password *** for db"},
      {"redis://:s3cr#t-9x@cache:6379/0", Secret, "auth s3cr#t-9x", "auth ***"},
      // With "@" as well, to the last "@" before the host; and a host named by an IPv6 address.
      {"postgres://app:pa#ss@w0rd99@db/shop", Secret, "auth pa#ss@w0rd99", "auth ***"},
      {"postgres://app:p#ssw0rd99x@[::1]:5432/db", Secret, "auth p#ssw0rd99x", "auth ***"},
      // A passphrase under any name that marks a secret; a Gmail app password in groups, as typed too.
      {"correct-horse-battery-staple", Secret, "is correct-horse-battery-staple", "is ***"},
      {"qwhx kzmt pfjr lbve", Password, "typed qwhxkzmtpfjrlbve", "typed ***"},
      // Cookies quoted with "'", or joined by ",".
      {"session='Zx81Qa7Lm2Rt9Vb4'", Cookie, "sid Zx81Qa7Lm2Rt9Vb4", "sid ***"},
      {"session=Zx81Qa7Lm2Rt9Vb4,theme=dark", Cookie, "sid Zx81Qa7Lm2Rt9Vb4, theme=dark",
       "sid ***, theme=dark"},
      {"session=Zx81Qa7Lm2Rt9Vb4,theme=dark", Secret, "sid Zx81Qa7Lm2Rt9Vb4", "sid ***"},
      // A file's name that runs random letters and digits together is no name of words.
      {"/keys/Zx81Qa7Lm2Rt9Vb4.json", Secret, "cat /keys/Zx81Qa7Lm2Rt9Vb4.json", "cat ***"},
      // A value in the quotes of the line that it was copied from, or with the ";" that ends it.
      {"\"sk-proj-AbCdEf0123456789GhIjKl\"", Secret, "key sk-proj-AbCdEf0123456789GhIjKl", "key ***"},
      {"'hunter22x'", Password, "login hunter22x", "login ***"},
      {"\"hunter22\";", Password, "login hunter22.", "login ***."},
      {"hunter22;", Password, "login hunter22.", "login ***."},
      // An AWS secret key that begins with "/" and holds more of them is no path.
      {"/xY7kPq2+Lm9/Rt5Vb4Nc8Zw/Ha3Jd6Fg1Ks0Qe", Secret, "key /xY7kPq2+Lm9/Rt5Vb4Nc8Zw/Ha3Jd6Fg1Ks0Qe",
       "key ***"},
      {"/xY7kPq2Lm9/Rt5Vb4Nc8Zw/Ha3Jd6Fg1Ks0Qe", Secret, "key /xY7kPq2Lm9/Rt5Vb4Nc8Zw/Ha3Jd6Fg1Ks0Qe",
       "key ***"},
  };
  for (const auto& [value, form, said, shown] : cases)
    EXPECT_EQ(concealed_once_learned(value, form, said), shown) << value;
}

// Ordinary values that a place gives as secrets' values, and that no text may lose.
TEST(KnownSecrets, LeavesOrdinaryValues) {
  using enum secret_rules::Form;
  const struct {
    std::string_view value;
    secret_rules::Form form;
    std::string_view said;
  } cases[] = {
      {"service_account", Secret, R"("type": "service_account", service_account.txt)"},
      {"client_credentials", Secret, "grant_type=client_credentials"},
      {"authorization_code", Secret, "grant authorization_code"},
      {"theme=dark", Cookie, "theme=dark"},
      {"theme=dark; lang=en-GB", Cookie, "theme=dark; lang=en-GB"},
      {"theme=dark lang=en-GB", Secret, "theme=dark, lang=en-GB"},
      // A credentials file's path, with a hex piece in its name.
      {"/keys/my-project-123456-3f9a8b7c6d5e.json", Secret,
       "test -r /keys/my-project-123456-3f9a8b7c6d5e.json"},
      {"/home/ada/.git/objects/3f/9a8b7c6d5e4f3a2b1c0d9e8f7a6b5c4d3e2f1a0b", Secret,
       "/home/ada/.git/objects/3f/9a8b7c6d5e4f3a2b1c0d9e8f7a6b5c4d3e2f1a0b"},
      // As a password, a word alone, a path of words and a mail address.
      {"sunshine", Password, "sunshine"},
      {"/run/secrets/db_password", Password, "cat /run/secrets/db_password"},
      {"ada@example.com", Password, "to ada@example.com"},
      // Cookies that carry no credential, though they are not plain words.
      {"locale=en_US.UTF-8; consent=accepted-2024-06-01", Cookie, "LANG=en_US.UTF-8 accepted-2024-06-01"},
      {"_ga=GA1.2.1234567890.1234567890; theme=dark", Cookie, "_ga=GA1.2.1234567890.1234567890"},
      // Dates, times, numbers, versions, locales and machines' addresses, in any form.
      {"2025-12-31", Secret, "released 2025-12-31"},
      {"2025-12-31T23:59:59Z", Password, "until 2025-12-31T23:59:59Z"},
      {"20251231T235959Z", Secret, "X-Amz-Date: 20251231T235959Z"},
      {"3.14159265", Secret, "pi is 3.14159265"},
      {"v1.24.3-rc.1", Secret, "kubectl v1.24.3-rc.1"},
      {"en_US.UTF-8", Password, "LANG=en_US.UTF-8"},
      {"192.168.1.10", Secret, "ping 192.168.1.10"},
      {"fe80::1ff:fe23:4567:890a", Secret, "inet6 fe80::1ff:fe23:4567:890a"},
      // A credentials file's name of words and digits in any case mix.
      {"/home/ada/keys/MyProject2024Key.json", Secret, "ls /home/ada/keys/MyProject2024Key.json"},
      {"./secrets/ServiceAccount_prod-01.JSON", Secret, "read ./secrets/ServiceAccount_prod-01.JSON"},
      // A relative path without "./".
      {"keys/gcp-sa.json", Secret, "cat keys/gcp-sa.json"},
      {"secrets/gcp.json", Password, "cat secrets/gcp.json"},
      // A README's stand-ins for the person's own value.
      {"<YOUR_TOKEN>", Secret, "token <YOUR_TOKEN>"},
      {"YOUR_API_KEY_HERE", Secret, "key YOUR_API_KEY_HERE"},
      {"your-api-key-here", Password, "key your-api-key-here"},
  };
  for (const auto& [value, form, said] : cases)
    EXPECT_EQ(concealed_once_learned(value, form, said), said) << value;
}

TEST(KnownSecrets, HidesASecretInsideANumber) {
  KnownSecrets secrets;
  secrets.learn("31415926535897");
  EXPECT_EQ(secrets.conceal_value(parse_json(R"({"pin":31415926535897,"n":7})")).dump(),
            R"({"n":7,"pin":"***"})");
  // An answer or an event, written as JSON, stays JSON.
  EXPECT_EQ(secrets.conceal_json(R"({"tokens":31415926535897,"said":"31415926535897"})"),
            R"({"said":"***","tokens":"***"})");
  EXPECT_EQ(secrets.conceal_json(R"({"said": "31415926535897"})"), R"({"said": "***"})");
}

TEST(KnownSecrets, ReadsEachByteAFewTimesHoweverTheSecretsOverlap) {
  // A secret, and another that repeats it many times before it ends otherwise: a text of it repeated holds
  // the first everywhere, and seems to begin the second at every place.
  const std::string_view unit = "Kx7#q2Zp";
  std::string longer;
  while (longer.size() + unit.size() < KnownSecrets::max_secret_size) longer += unit;
  longer += "B";
  std::string text;
  while (text.size() < 256 * 1024) text += unit;
  KnownSecrets secrets;
  secrets.learn(unit);
  secrets.learn(longer);
  EXPECT_LE(secrets.moves_to_conceal(text), 4 * text.size());
  EXPECT_EQ(secrets.conceal(text).size(), text.size() / unit.size() * KnownSecrets::mark.size());
  std::string shown;
  // All but the end that could still begin the longer one.
  EXPECT_EQ(secrets.conceal_finished(text, shown), text.size() - (longer.size() - 1));

  // The same text streamed a byte at a time, and a secret at a time.
  for (const std::size_t piece_size : {std::size_t{1}, unit.size()}) {
    KnownSecrets::Stream stream(secrets);
    std::string streamed;
    for (std::size_t at = 0; at < text.size(); at += piece_size)
      streamed += stream.add(std::string_view(text).substr(at, piece_size));
    streamed += stream.finish();
    EXPECT_EQ(streamed, secrets.conceal(text)) << piece_size;
    EXPECT_LE(stream.moves(), 16 * text.size()) << piece_size;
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

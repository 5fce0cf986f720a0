#include <cstdlib>

#include <fmt/format.h>

#include <tavix/base/known_secrets.h>
#include <tavix/base/text.h>
#include <tavix/mcp/secrets.h>
#include <tavix/testing/testing.h>

namespace tavix::mcp {
namespace {

TEST(McpSecrets, LeaveTheArgumentsAndAllElseStays) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"--api-key", "1234", "--token=5678"}, "--api-key *** --token=***"},
      {{"--header", "Authorization: Bearer abcdefgh"}, "--header Authorization: ***"},
      {{"postgres://postgres:postgres@db/shop"}, "postgres://***@db/shop"},
      {{"https://a.test/mcp?apiKey=abcd&team=blue"}, "https://a.test/mcp?apiKey=***&team=blue"},
      {{"account-1", "account-12"}, "${FIRST_KEY} ${SECOND_KEY}"},
      {{"production", "Europe/Berlin"}, "${NODE_ENV} ${TZ}"},
      {{"ghp0123456789abcdefXYZ"}, "${GITHUB}"},
      {{"Ada Lovelace", "hunter22", "/home/ada/work"}, "${GIT_AUTHOR_NAME} ${MYSQL_PWD} /home/ada/work"},
      {{"--no-token", "--token-file", "/srv/data/t", "--max-tokens=4096", "--port", "8080", "@scope/files@2"},
       "--no-token --token-file /srv/data/t --max-tokens=4096 --port 8080 @scope/files@2"},
      // Keys in an address, under a short option, in a JSON argument, or alone.
      {{"https://mcp.test/s/Zk8Qx2LmP9wRt5Vy/mcp"}, "https://mcp.test/s/***/mcp"},
      {{"https://b.test/f?X-Amz-Signature=9f86d081884c7d65&code=a1b2c3d4e5&lang=en"},
       "https://b.test/f?X-Amz-Signature=***&code=***&lang=en"},
      {{"--config", R"({"apiKey":"k-1234abcd","region":"eu-west-1"})"},
       R"(--config {"apiKey":"***","region":"eu-west-1"})"},
      {{"-k", "a1b2c3d4e5f6", "--model", "claude3opus20240229", "Zk8Qx2LmP9wRt5Vy0a"},
       "-k *** --model claude3opus20240229 ***"},
  };
  const TextMap env{{"FIRST_KEY", "account-1"},
                    {"SECOND_KEY", "account-12"},
                    {"PORT", "8080"},
                    {"DATA", "/srv/data"},
                    {"NODE_ENV", "production"},
                    {"TZ", "Europe/Berlin"},
                    {"GITHUB", "ghp0123456789abcdefXYZ"},
                    {"GIT_AUTHOR_NAME", "Ada Lovelace"},
                    {"MYSQL_PWD", "hunter22"},
                    {"PWD", "/home/ada/work"}};
  for (const auto& [args, shown] : cases)
    EXPECT_EQ(SecretFilter({.args = args, .env = env}).conceal(text::join(args, " ")), shown);

  // Only secrets are kept from everything else that the program shows: not a mode, a place or a name.
  const SecretFilter filter({.env = env});
  std::vector<std::string> everywhere;
  for (const auto& [secret, stand_in] : filter.stand_ins()) everywhere.push_back(secret);
  EXPECT_THAT(everywhere,
              testing::UnorderedElementsAre("account-1", "account-12", "ghp0123456789abcdefXYZ", "hunter22"));
}

TEST(McpSecrets, LeaveWhatAServerRepeats) {
  // A word alone under a token's name is no secret, in the program's environment as in a server's.
  setenv("MCP_TEST_TOKEN", "inh3rited-9f3a", 1);  // NOLINT(concurrency-mt-unsafe): no other thread yet
  const SecretFilter filter(
      {.url = "https://a.test/?token=in-query", .headers = {{"Authorization", "Bearer in-header"}}});
  EXPECT_EQ(filter.conceal("refused in-query, in-header and inh3rited-9f3a"),
            "refused ***, *** and ${MCP_TEST_TOKEN}");
  // A key escaped in the address is read, and repeated, as its bytes.
  const SecretFilter escaped({.url = "https://a.test/mcp?access_token=Ab12%2BCd34%2FEf56gh"});
  EXPECT_EQ(escaped.conceal("no Ab12+Cd34/Ef56gh"), "no ***");
  EXPECT_THAT(escaped.stand_ins(), testing::Contains(testing::Key("Ab12+Cd34/Ef56gh")));
}

// What a server's configuration teaches the filter of everything that the program shows: its secrets, and
// none of its places, addresses, words, names or punctuation.
TEST(McpSecrets, TeachOnlyTheSecrets) {
  const SecretFilter filter(
      {.env = {{"PASSWORD_STORE_DIR", "/home/ada/store"},
               {"DB_PASSWORD", "password"},
               {"AUTH_SERVER", "localhost:8080"},
               {"COMPASS_ROOT", "/home/ada/project"},
               {"KEYBOARD_LAYOUT", "international"},
               {"TOKENIZER_NAME", "sentencepiece"},
               {"MODEL_NAME", "claude3opus20240229"},
               {"SMTP_PASSWORD", "my favourite mountain"},
               {"DATABASE_URL", "postgres://ada:s3cr3t-pw@db/shop"},
               {"API_KEY", "sk-live-0123456789"},
               {"AUTHKEY", "hunter22x"},
               {"GITHUB_APP_PRIVATE_KEY",
                "-----BEGIN RSA PRIVATE KEY-----\nMIIEvQIBADANBgkqhkiG9w0BAQEFAASC\n-----END RSA PRIVATE "
                "KEY-----"},
               {"GOOGLE_CREDENTIALS_JSON",
                "{\n  \"project_id\": \"my-project\",\n  \"private_key\": \"k3y-0f-th3-acc0unt\"\n}"}},
       .headers = {{"Accept", "application/json"},
                   {"X-Team", "Platform Engineering"},
                   {"Authorization", "Bearer tok_9a8b7c6d"}}});
  KnownSecrets known;
  for (const auto& [secret, stand_in] : filter.stand_ins()) known.learn(secret, stand_in);

  const std::string ordinary =
      "ls /home/ada/store/docs; const password = 1; http://localhost:8080/api; cd /home/ada/project; "
      "an international desk; sentencepiece; claude3opus20240229; \"application/json\"; Platform "
      "Engineering; "
      "My favourite mountain; -----BEGIN CERTIFICATE-----; \"project_id\": \"my-project\",";
  EXPECT_EQ(known.conceal(ordinary), ordinary);
  // And of its arguments.
  const SecretFilter arguments({.args = {"-k", "a1b2c3d4e5f6", "--config", R"({"apiKey":"k-1234abcd"})",
                                         "https://mcp.test/s/Zk8Qx2LmP9wRt5Vy/mcp", "--mode", "production"}});
  for (const auto& [secret, stand_in] : arguments.stand_ins()) known.learn(secret, stand_in);
  EXPECT_EQ(known.conceal("a1b2c3d4e5f6 k-1234abcd Zk8Qx2LmP9wRt5Vy production"), "*** *** *** production");
  EXPECT_EQ(known.conceal("hunter22x"), "${AUTHKEY}");
  // A JSON argument's members named like secrets by a word of their name, as an AWS configuration writes
  // them, and the key file of a service account in the environment.
  const SecretFilter configured(
      {.args = {"--config", R"({"accessKeyId":"AKIAIOSFODNN7EXAMPLE","region":"us-east-1"})"},
       .env = {
           {"GOOGLE_SERVICE_ACCOUNT",
            R"({"type": "service_account", "private_key_id": "3f1e2d4c5b6a7988", "project_id": "my-project"})"}}});
  for (const auto& [secret, stand_in] : configured.stand_ins()) known.learn(secret, stand_in);
  // A webhook's address, which a variable for a place holds.
  const SecretFilter hook(
      {.env = {{"SLACK_WEBHOOK_URL",
                "https://hooks.slack.com/services/T024BE7LD/B01ABCDEF12/aBcDeFgHiJkLmNoPqRsTuVwX"}}});
  for (const auto& [secret, stand_in] : hook.stand_ins()) known.learn(secret, stand_in);
  EXPECT_EQ(
      known.conceal("to https://hooks.slack.com/services/T024BE7LD/B01ABCDEF12/aBcDeFgHiJkLmNoPqRsTuVwX"),
      "to ${SLACK_WEBHOOK_URL}");
  EXPECT_EQ(known.conceal("AKIAIOSFODNN7EXAMPLE in us-east-1, 3f1e2d4c5b6a7988 of my-project"),
            "*** in us-east-1, *** of my-project");
  EXPECT_EQ(known.conceal("my favourite mountain, s3cr3t-pw, sk-live-0123456789, tok_9a8b7c6d, "
                          "MIIEvQIBADANBgkqhkiG9w0BAQEFAASC, k3y-0f-th3-acc0unt"),
            "${SMTP_PASSWORD}, ***, ${API_KEY}, ***, ${GITHUB_APP_PRIVATE_KEY}, ${GOOGLE_CREDENTIALS_JSON}");
}

// The forms that people use in a server's configuration, as they reach the filter of everything that the
// program shows, and the ordinary values beside them that stay.
TEST(McpSecrets, TeachTheFormsThatPeopleUseAndLeaveOrdinaryValues) {
  const SecretFilter filter(
      {.env = {{"SMTP_PASSWORD", "qwhxkzmtpfjrlbve"},
               {"IMAP_PASSWORD", "xkqv-mrzt-hbnw-plfj"},
               {"VAULT_PASSPHRASE", "correct-horse-battery-staple"},
               {"PGPASSWORD", "P@ssw0rd.2024"},
               {"ADMIN_PASSWORD", "/Tr0ub4dor&3x"},
               {"AUTH_MODE", "service_account"},
               {"GRANT_TYPE", "client_credentials"},
               {"OAUTH_GRANT_TYPE", "client_credentials"},
               {"SSH_KEY_NAME", "id_ed25519"},
               {"PASSWORD_HASH", "argon2id"},
               {"SESSION_TIMEOUT", "3600seconds"},
               {"TOKEN_TYPE", "Bearer_token"},
               {"GOOGLE_APPLICATION_CREDENTIALS", "/keys/my-project-123456-3f9a8b7c6d5e.json"},
               {"JWT_SECRET", "correct-horse-battery-stapler"},
               {"JWT_ISSUER", "acme-prod"},
               {"PRIVATE_REGISTRY", "ghcr.io/acme-inc"},
               {"GCP_CREDENTIALS", "/home/ada/keys/MyProject2024Key.json"}},
       .headers = {{"Cookie", "session=Zx81Qa7Lm2Rt9Vb4; theme=dark"}, {"X-Session-Id", "a81b2c3d4e5f"}}});
  KnownSecrets known;
  filter.teach(known);
  EXPECT_EQ(known.conceal("qwhxkzmtpfjrlbve xkqv-mrzt-hbnw-plfj correct-horse-battery-staple P@ssw0rd.2024 "
                          "/Tr0ub4dor&3x Zx81Qa7Lm2Rt9Vb4 a81b2c3d4e5f correct-horse-battery-stapler"),
            "${SMTP_PASSWORD} ${IMAP_PASSWORD} ${VAULT_PASSPHRASE} ${PGPASSWORD} ${ADMIN_PASSWORD} *** *** "
            "${JWT_SECRET}");
  const std::string ordinary =
      R"({"type": "service_account"} service_account.txt client_credentials id_ed25519 argon2id 3600seconds )"
      "Bearer_token theme=dark; test -r /keys/my-project-123456-3f9a8b7c6d5e.json; iss acme-prod; pull "
      "ghcr.io/acme-inc/app; cat /home/ada/keys/MyProject2024Key.json";
  EXPECT_EQ(known.conceal(ordinary), ordinary);
  // What the server itself says is cleared of the cookie's value as well.
  EXPECT_EQ(filter.conceal("rejected Zx81Qa7Lm2Rt9Vb4"), "rejected ***");
}

// A password with a raw "#", "?" or "/", as address parsers read it: hidden in the server's arguments as the
// list of servers shows them, and learned.
TEST(McpSecrets, HideAPasswordWithTheSignsOfAnAddress) {
  const struct {
    std::string_view address, shown, password;
  } cases[] = {
      {"postgres://ada:p#ss/w?rd9@db:5432/shop", "postgres://***@db:5432/shop", "p#ss/w?rd9"},
      {"mysql://root:s3cr?t#9x@127.0.0.1/app", "mysql://***@127.0.0.1/app", "s3cr?t#9x"},
      {"redis://:a/b#c9x7z@cache:6379/0", "redis://***@cache:6379/0", "a/b#c9x7z"},
      // With "@" as well, or a host named by an IPv6 address.
      {"postgres://app:pa#ss@w0rd99@db/shop", "postgres://***@db/shop", "pa#ss@w0rd99"},
      {"postgres://app:pa?ss@w0rd99@db/shop", "postgres://***@db/shop", "pa?ss@w0rd99"},
      {"postgres://app:pa/ss@w0rd99@db/shop", "postgres://***@db/shop", "pa/ss@w0rd99"},
      {"postgres://app:p#ssw0rd99x@[::1]:5432/shop", "postgres://***@[::1]:5432/shop", "p#ssw0rd99x"},
      // Not an address with a port, nor one with "@" further on.
      {"https://registry.test:8443/@scope/pkg", "https://registry.test:8443/@scope/pkg", ""},
  };
  for (const auto& [address, shown, password] : cases) {
    const SecretFilter filter({.args = {std::string(address)}});
    EXPECT_EQ(filter.conceal(address), shown);
    KnownSecrets known;
    filter.teach(known);
    EXPECT_EQ(known.conceal(fmt::format("pw {}", password)), password.empty() ? "pw " : "pw ***") << address;
    EXPECT_EQ(known.conceal(address), password.empty() ? address : shown) << address;
  }
}

// The window shows "--db-password ***"; what the server echoes must not give the model more.
TEST(McpSecrets, TeachAPasswordGivenAfterItsOption) {
  const struct {
    std::string command;
    std::vector<std::string> args;
  } cases[] = {
      {"npx", {"--db-password", "correct-horse-battery-staple"}},
      {"npx", {"--pass", "Tr0ub4dor&3x"}},
      {"npx", {"--pwd", "hunter2x9"}},
      {"npx", {"--admin-pw", "blue-river-stone"}},
      {"/usr/bin/sshpass", {"-p", "Tr0ub4dor&3x"}},
  };
  for (const auto& [command, args] : cases) {
    const SecretFilter filter({.command = command, .args = args});
    EXPECT_EQ(filter.conceal(fmt::format("{} {}", args[0], args[1])), fmt::format("{} ***", args[0]));
    KnownSecrets known;
    filter.teach(known);
    EXPECT_EQ(known.conceal("denied " + args[1]), "denied ***") << args[0];
  }
  // Or in the option itself, which takes no value after it.
  const SecretFilter attached({.args = {"--pass=Tr0ub4dor&3x", "shop"}});
  EXPECT_EQ(attached.conceal("--pass=Tr0ub4dor&3x shop"), "--pass=*** shop");
  EXPECT_THAT(attached.stand_ins(), testing::Contains(testing::Key("Tr0ub4dor&3x")));
  // MySQL's password is written on to its "-p"; elsewhere "-p" is a port or a path, and "--bypass" no
  // password.
  const SecretFilter mysql({.command = "mysql", .args = {"-uapp", "-pTr0ub4dor&3x", "shop"}});
  EXPECT_EQ(mysql.conceal("-pTr0ub4dor&3x"), "-p***");
  EXPECT_THAT(mysql.stand_ins(), testing::Contains(testing::Key("Tr0ub4dor&3x")));
  const SecretFilter other({.command = "psql", .args = {"-p", "5432xyzw", "--bypass", "staging-db-01"}});
  EXPECT_EQ(other.conceal("-p 5432xyzw --bypass staging-db-01"), "-p 5432xyzw --bypass staging-db-01");
}

// Cookies and settings that carry no credential, and so stay in every text: a locale, a consent, a date.
TEST(McpSecrets, LeaveCookiesAndSettingsThatCarryNoCredential) {
  const SecretFilter filter(
      {.env = {{"TOKEN_EXPIRES_AT", "2025-12-31"}},
       .headers = {{"Cookie", "session=Zx81Qa7Lm2Rt9Vb4; locale=en_US.UTF-8; consent=accepted-2024-06-01"}}});
  KnownSecrets known;
  filter.teach(known);
  const std::string ordinary = "LANG=en_US.UTF-8 consent accepted-2024-06-01; git log: 2025-12-31 release";
  EXPECT_EQ(known.conceal(ordinary), ordinary);
  EXPECT_EQ(known.conceal("Zx81Qa7Lm2Rt9Vb4"), "***");
}

// A bridge to a remote server takes its headers as arguments ("--header", "Cookie: …"): the session's value
// is kept out of the list of servers and learned, the cookie that carries no credential stays.
TEST(McpSecrets, HideACookieGivenAsAnArgument) {
  for (const auto* header : {"Cookie: session=Zx81Qa7Lm2Rt9Vb4; theme=dark",
                             "--header=Cookie:session=Zx81Qa7Lm2Rt9Vb4; theme=dark"}) {
    const SecretFilter filter({.args = {"https://mcp.test/sse", "--header", header}});
    EXPECT_THAT(filter.conceal(header), testing::Not(testing::HasSubstr("Zx81Qa7Lm2Rt9Vb4")));
    KnownSecrets known;
    filter.teach(known);
    EXPECT_EQ(known.conceal("echo Zx81Qa7Lm2Rt9Vb4 theme=dark"), "echo *** theme=dark") << header;
  }
}

}  // namespace
}  // namespace tavix::mcp

#include <cstdint>
#include <random>
#include <string>

#include <tavix/base/secret_rules.h>
#include <tavix/testing/testing.h>

namespace tavix::secret_rules {
namespace {

// A name marks a secret by its head word: not where that says what the secret is, or how it is used, or
// when (JWT_ISSUER, TOKEN_EXPIRES_AT); "pw" marks a password only as the head word (not PW_TEST_REPORTER).
TEST(SecretRules, TellASecretsNameByItsHeadWord) {
  const struct {
    std::string_view name;
    bool marks_a_secret;
    Form form;
  } cases[] = {
      {"AUTH_MODE", false, Form::Secret},
      {"TOKEN_TYPE", false, Form::Secret},
      {"SESSION_TIMEOUT", false, Form::Secret},
      {"GRANT_TYPE", false, Form::Secret},
      {"SSH_KEY_NAME", false, Form::Secret},
      {"PASSWORD_HASH", false, Form::Secret},
      {"authMode", false, Form::Secret},
      {"X-Session-Id", true, Form::Secret},
      {"private_key_id", true, Form::Secret},
      {"GITHUB_TOKEN", true, Form::Secret},
      {"PGPASSWORD", true, Form::Password},
      {"SMTP_PASSWORD", true, Form::Password},
      {"MYSQL_PWD", true, Form::Password},
      {"DB_PASS", true, Form::Password},
      {"mail_passphrase", true, Form::Password},
      {"Cookie", true, Form::Cookie},
      {"Set-Cookie", true, Form::Cookie},
      {"SESSION_COOKIE", true, Form::Cookie},
      {"JWT_ISSUER", false, Form::Secret},
      {"PRIVATE_REGISTRY", false, Form::Secret},
      {"OAUTH_SCOPES", false, Form::Secret},
      {"API_KEY_PREFIX", false, Form::Secret},
      {"TOKEN_EXPIRES_AT", false, Form::Secret},
      {"KEY_CREATED_AT", false, Form::Secret},
      {"JWT_AUDIENCE", false, Form::Secret},
      {"AUTH_REALM", false, Form::Secret},
      {"SECRET_PROJECT", false, Form::Secret},
      {"PASSWORD_HASHERS", false, Form::Secret},
      {"SESSION_ENGINE", false, Form::Secret},
      {"SECRETS_REGION", false, Form::Secret},
      {"DB_PW", true, Form::Password},
      {"adminPw", true, Form::Password},
      {"PW_TEST_REPORTER", false, Form::Secret},
      {"USER_PASSCODE", true, Form::Password},
      {"PASSCODE", true, Form::Password},
      {"TOKEN_HEADER", false, Form::Secret},
      {"API_KEY_HEADER", false, Form::Secret},
      {"API_KEY_ENV", false, Form::Secret},
      {"SECRET_STORE", false, Form::Secret},
      {"TOKEN_STORAGE", false, Form::Secret},
      {"DEPLOY_KEY_TITLE", false, Form::Secret},
      {"AUTH_USER_MODEL", false, Form::Secret},
      {"AUTH_LDAP_BIND_DN", false, Form::Secret},
      {"GIT_CREDENTIAL_HELPER", false, Form::Secret},
      {"AUTH_PROVIDERS", false, Form::Secret},
      {"JWT_ALGORITHMS", false, Form::Secret},
  };
  for (const auto& [name, marks_a_secret, form] : cases) {
    EXPECT_EQ(names_a_secret(name), marks_a_secret) << name;
    EXPECT_EQ(form_of(name), form) << name;
  }
  for (const auto name : {"session", "PHPSESSID", "JSESSIONID", "connect.sid", "_gh_sess", "laravel_session",
                          "csrftoken", "__Secure-next-auth.session-token"})
    EXPECT_TRUE(names_a_secret_cookie(name)) << name;
  for (const auto name : {"theme", "_ga", "lang", "session_timeout"})
    EXPECT_FALSE(names_a_secret_cookie(name)) << name;
}

// Words, and the names and terms that configurations use, read as words; random letters, as app passwords
// and keys are made, do not.
TEST(SecretRules, TellWordsFromRandomLetters) {
  for (const auto word :
       {"international",  "production", "development", "service",    "account",       "credentials",
        "authorization",  "kubernetes", "localhost",   "postgres",   "sentencepiece", "implicit",
        "offline",        "readonly",   "europe",      "berlin",     "application",   "json",
        "github",         "anthropic",  "huggingface", "cloudflare", "memcached",     "webhooks",
        "serviceaccount", "keyboard",   "layout",      "favourite",  "mountain",      "strawberry",
        "correct",        "horse",      "battery",     "staple",     "sunshine",      "dragon",
        "football",       "monkey",     "shadow",      "princess"})
    EXPECT_TRUE(reads_as_words(word)) << word;
  for (const auto letters :
       {"qwhxkzmtpfjrlbve", "xkqvmrzthbnwplfj", "zpdmqkwvtrlhcnbx", "ghtvbnjkmlopqwer", "ajdkwpqlmznxbcvy"})
    EXPECT_FALSE(reads_as_words(letters)) << letters;

  // As a Gmail app password is made: 16 small letters, each of them at random.
  std::mt19937 random(20240229);  // NOLINT(bugprone-random-generator-seed): the same letters each run
  int read_as_words = 0;
  constexpr int tries = 2000;
  for (int at = 0; at < tries; ++at) {
    std::string letters;
    for (int letter = 0; letter < 16; ++letter) letters += static_cast<char>('a' + random() % 26);
    read_as_words += reads_as_words(letters) ? 1 : 0;
  }
  EXPECT_LE(read_as_words, 2);
}

// A UUID or hexadecimal id under an identifier's name is no credential, nor a UUID anywhere by its looks; a
// key of hexadecimal digits under a secret's name still is.
TEST(SecretRules, TellAnIdentifierFromAKey) {
  const struct {
    std::string_view name;
    std::string_view value;
    bool is_identifier;
  } cases[] = {
      {"AZURE_TENANT_ID", "72f988bf-86f1-41af-91ab-2d7cd011db47", true},
      {"NOTION_DATABASE_ID", "8a3b9c1d2e4f5a6b7c8d9e0f1a2b3c4d", true},
      {"CLOUDFLARE_ACCOUNT_ID", "023e105f4ecef8ad9ca31a8372d0c353", true},
      {"GIT_SHA", "9fceb02d0ae598e95dc970b74767f19372d61af8", true},
      {"X-Session-Id", "8a3b9c1d2e4f5a6b7c8d9e0f1a2b3c4d", false},
      {"private_key_id", "3f1e2d4c5b6a7988", false},
      {"API_KEY", "8a3b9c1d2e4f5a6b7c8d9e0f1a2b3c4d", false},
      {"CLIENT_SECRET", "8a3b9c1d2e4f5a6b7c8d9e0f1a2b3c4d", false},
      {"AZURE_TENANT_ID", "Zk8Qx2LmP9wRt5VyZk8Qx2LmP9wRt5Vy", false},
  };
  for (const auto& [name, value, is_id] : cases) EXPECT_EQ(is_identifier(name, value), is_id) << name;
  EXPECT_FALSE(looks_like_credential("72f988bf-86f1-41af-91ab-2d7cd011db47"));
  EXPECT_TRUE(
      credentials_in_address("https://login.microsoftonline.com/72f988bf-86f1-41af-91ab-2d7cd011db47/v2.0")
          .empty());
}

// Names of models, roles and programs, made of words, digits and versions, are no credentials by their
// looks; keys made at random still are.
TEST(SecretRules, TellANamedThingFromAKey) {
  for (const auto name : {"sentence-transformers/all-MiniLM-L6-v2", "Qwen/Qwen2.5-Coder-32B-Instruct",
                          "BAAI/bge-small-en-v1.5", "arn:aws:iam::123456789012:role/McpReadOnlyRole2",
                          "Log4j2Config.xml", "HeadlessChrome/126.0.6478.126"})
    EXPECT_FALSE(looks_like_credential(name)) << name;
  for (const auto key :
       {"sk-proj-AbCdEf0123456789GhIjKlMnOpQrStUv", "ghp_16C7e42F292c6912E7710c838347Ae178B4a",
        "xoxb-17653672481-19874698323-pdFZKVeTuE8sk7oOcBrzbqgy"})
    EXPECT_TRUE(looks_like_credential(key)) << key;

  // As keys are made: letters and digits at random, of both cases, or small letters and digits.
  std::mt19937 random(20241231);  // NOLINT(bugprone-random-generator-seed): the same keys each run
  constexpr std::string_view mixed = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  constexpr std::string_view small = "abcdefghijklmnopqrstuvwxyz0123456789";
  int not_keys = 0;
  constexpr int tries = 1000;
  for (int at = 0; at < tries; ++at) {
    for (const auto alphabet : {mixed, small}) {
      std::string key;
      for (int sign = 0; sign < 40; ++sign) key += alphabet[random() % alphabet.size()];
      not_keys += looks_like_credential(key) ? 0 : 1;
    }
  }
  EXPECT_LE(not_keys, 4);
}

// Addresses whose scheme nests another give their password as any address does.
TEST(SecretRules, ReadNestedSchemesAsAddresses) {
  for (const auto address :
       {"jdbc:mysql://app:hunter22@db:3306/shop", "mysql+pymysql://app:hunter22@db/shop",
        "postgresql+asyncpg://app:hunter22@db/shop", "jdbc:postgresql://app:hunter22@db/shop"}) {
    EXPECT_TRUE(is_address(address)) << address;
    EXPECT_THAT(credentials_in_address(address), testing::Contains("hunter22")) << address;
  }
}

}  // namespace
}  // namespace tavix::secret_rules

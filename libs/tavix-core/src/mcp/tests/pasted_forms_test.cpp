#include <cstdlib>
#include <string>
#include <vector>

#include <tavix/base/known_secrets.h>
#include <tavix/mcp/secrets.h>
#include <tavix/testing/testing.h>

namespace tavix::mcp {
namespace {

// What a server's configuration teaches the filter, by the text that then reaches the model.
std::string seen_by_the_model(const McpServerSpec& spec, std::string_view text) {
  KnownSecrets known;
  SecretFilter(spec).teach(known);
  return known.conceal(text);
}

// Secrets as people paste them into a server's configuration: each is hidden where it appears alone.
TEST(McpPastedForms, HideTheSecretOfEachForm) {
  const std::pair<McpServerSpec, const char*> cases[] = {
      // A key with the quotes of the .env line that it was copied from.
      {{.env = {{"OPENAI_API_KEY", "\"sk-proj-AbCdEf0123456789GhIjKlMnOpQrStUv\""}}},
       "sk-proj-AbCdEf0123456789GhIjKlMnOpQrStUv"},
      // A JDBC address, whose scheme holds a ":".
      {{.env = {{"DATABASE_URL", "jdbc:mysql://app:hunter22@db:3306/shop"}}}, "hunter22"},
      {{.command = "java", .args = {"-jar", "mcp.jar", "jdbc:mysql://app:hunter22@db:3306/shop"}},
       "hunter22"},
      // An ODBC connection string's Pwd, and a password last before the closing ";".
      {{.env = {{"ODBC_CONNECTION", "Driver={ODBC Driver 18};Server=db;Uid=sa;Pwd=hunter22;"}}}, "hunter22"},
      {{.env = {{"MSSQL_CONNECTION_STRING", "Server=db;Database=shop;User Id=sa;Password=hunter22;"}}},
       "hunter22"},
      // Go's and Oracle's connection names.
      {{.env = {{"MYSQL_DSN", "app:hunter22@tcp(db:3306)/shop"}}}, "hunter22"},
      {{.args = {"--dsn", "app/hunter22@//db:1521/ORCL"}}, "hunter22"},
      // A JAAS configuration's quoted password.
      {{.env = {{"KAFKA_SASL_JAAS_CONFIG",
                 "org.apache.kafka.common.security.plain.PlainLoginModule required username=\"ada\" "
                 "password=\"hunter22\";"}}},
       "hunter22"},
      // An AWS secret key that begins with "/" and holds more of them is no path.
      {{.env = {{"AWS_SECRET_ACCESS_KEY", "/xY7kPq2+Lm9/Rt5Vb4Nc8Zw/Ha3Jd6Fg1Ks0Qe"}}},
       "/xY7kPq2+Lm9/Rt5Vb4Nc8Zw/Ha3Jd6Fg1Ks0Qe"},
      // A key pasted into a field of one line, its line ends made spaces.
      {{.env = {{"DEPLOY_KEY",
                 "-----BEGIN OPENSSH PRIVATE KEY----- "
                 "b3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9uZQAAAAAAAAABAAAAMwAAAAtzc2gtZW "
                 "-----END OPENSSH PRIVATE KEY-----"}}},
       "b3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9uZQAAAAAAAAABAAAAMwAAAAtzc2gtZW"},
      // Options and settings named like secrets by the head words that the filter knows elsewhere.
      {{.args = {"-y", "some-server", "--auth", "hxqzvkpwlmrtbnfjwq"}}, "hxqzvkpwlmrtbnfjwq"},
      {{.args = {"-y", "some-server", "--pat", "hxqzvkpwlmrtbnfjwq"}}, "hxqzvkpwlmrtbnfjwq"},
      {{.command = "docker",
        .args = {"run", "-i", "--rm", "-e", "GITHUB_PAT=hxqzvkpwlmrtbnfjwq", "mcp/github"}},
       "hxqzvkpwlmrtbnfjwq"},
  };
  // A variable's value whole stands as "${NAME}", any other as "***".
  for (const auto& [spec, secret] : cases) {
    const auto seen = seen_by_the_model(spec, secret);
    EXPECT_TRUE(seen == "***" || (seen.starts_with("${") && seen.ends_with("}")))
        << secret << ": " << seen << " of "
        << (spec.env.empty() ? spec.args.back() : spec.env.begin()->second);
  }
}

// The secrets of the program's own environment, which every command of an agent inherits.
TEST(McpPastedForms, KnowTheSecretsOfTheProgramsEnvironment) {
  const std::pair<const char*, const char*> cases[] = {
      {"HTTPS_PROXY", "http://ada:hunter22@proxy.corp.example:3128"},
      {"PGPASSWORD", "purple-monkey"},
  };
  for (const auto& [name, value] : cases) {
    setenv(name, value, 1);  // NOLINT(concurrency-mt-unsafe): no other thread yet
    KnownSecrets known;
    inherited_secrets().teach(known);
    unsetenv(name);  // NOLINT(concurrency-mt-unsafe): as above
    EXPECT_NE(known.conceal(value), value) << name;
  }
}

// Settings of servers as their READMEs give them, which an agent must read as they are.
TEST(McpPastedForms, LeaveOrdinarySettingsVisible) {
  const std::pair<const char*, const char*> cases[] = {
      {"EMBEDDING_MODEL", "sentence-transformers/all-MiniLM-L6-v2"},
      {"HF_MODEL", "Qwen/Qwen2.5-Coder-32B-Instruct"},
      {"AWS_ROLE_ARN", "arn:aws:iam::123456789012:role/McpReadOnlyRole2"},
      {"AZURE_TENANT_ID", "72f988bf-86f1-41af-91ab-2d7cd011db47"},
      {"NOTION_DATABASE_ID", "8a3b9c1d2e4f5a6b7c8d9e0f1a2b3c4d"},
      {"GOOGLE_APPLICATION_CREDENTIALS", "keys/gcp-sa.json"},
      {"TOKEN_HEADER", "X-Auth-Token"},
      {"API_KEY_ENV", "OPENAI_API_KEY"},
      {"SECRET_STORE", "aws-secrets-manager"},
      {"AUTH_PROVIDERS", "github,google,credentials"},
      {"JWT_ALGORITHMS", "RS256,ES256"},
      {"GITHUB_PERSONAL_ACCESS_TOKEN", "<YOUR_TOKEN>"},
  };
  for (const auto& [name, value] : cases)
    EXPECT_EQ(seen_by_the_model({.env = {{name, value}}}, value), value) << name;
}

}  // namespace
}  // namespace tavix::mcp

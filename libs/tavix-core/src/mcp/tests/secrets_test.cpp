#include <cstdlib>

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
  setenv("MCP_TEST_TOKEN", "inherited", 1);  // NOLINT(concurrency-mt-unsafe): no other thread yet
  const SecretFilter filter(
      {.url = "https://a.test/?token=in-query", .headers = {{"Authorization", "Bearer in-header"}}});
  EXPECT_EQ(filter.conceal("refused in-query, in-header and inherited"),
            "refused ***, *** and ${MCP_TEST_TOKEN}");
}

}  // namespace
}  // namespace tavix::mcp

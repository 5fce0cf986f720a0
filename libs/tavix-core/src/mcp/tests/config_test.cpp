#include <cstdlib>

#include <tavix/mcp/config.h>
#include <tavix/testing/testing.h>

namespace tavix::mcp {
namespace {

using test::error_of;
using test::must;

TEST(McpConfig, ReadsThePublishedShapes) {
  const std::pair<std::string, std::vector<NamedServer>> cases[] = {
      {R"({"mcpServers": {"fs": {"command": " npx ", "args": ["-y", "fs"], "env": {"PORT": 8080, "ON": true}}}})",
       {{"fs", {.command = "npx", .args = {"-y", "fs"}, .env = {{"ON", "true"}, {"PORT", "8080"}}}}}},
      {R"({"inputs": [], "servers": {"web": {"type": "Streamable-HTTP", "endpoint": "https://a.test/mcp",
           "command": "unused", "env": {"A": "b"}, "headers": {"X-Key": "k"}}}})",
       {{"web", {.url = "https://a.test/mcp", .headers = {{"X-Key", "k"}}}}}},
      {R"({"a": {"command": "second"}, "A": {"command": "first"}})",
       {{"a", {.command = "first"}}, {"a", {.command = "second"}}}},
  };
  for (const auto& [pasted, servers] : cases)
    EXPECT_EQ(must(parse_mcp_servers_json(pasted)), servers) << pasted;
}

TEST(McpConfig, MakesAnIdFromTheNameOrElseTheProgramOrTheHost) {
  const std::pair<json::Object, std::string> cases[] = {
      {{{"name", " My Sérver! "}, {"command", "x"}}, "my-s-rver"},
      {{{"name", std::string(70, 'a')}, {"command", "x"}}, std::string(64, 'a')},
      {{{"name", "!!"}, {"command", "/opt/bin/notes.js"}}, "notes-js"},
      {{{"url", "https://www.example.com:8443/mcp"}}, "example"},
      {{{"url", "https://secret-token@example.com/a@b"}}, "example"},
      {{{"command", "/opt/"}}, "mcp-server"},
  };
  for (const auto& [server, id] : cases)
    EXPECT_EQ(must(parse_mcp_servers_json(json::Value(server).dump())).at(0).id, id);
}

TEST(McpConfig, ExpandsVariablesOnce) {
  setenv("MCP_TEST_VALUE", "${HOME}", 1);  // NOLINT(concurrency-mt-unsafe): no other thread yet
  const auto servers = must(parse_mcp_servers_json(R"({"command": "x", "args": [
      "a${MCP_TEST_VALUE}b${ env: MCP_TEST_VALUE }", "${1A} ${} ${ A-B } ${OPEN"]})"));
  EXPECT_THAT(servers.at(0).spec.args, testing::ElementsAre("a${HOME}b${HOME}", "${1A} ${} ${ A-B } ${OPEN"));
}

TEST(McpConfig, SaysWhatIsWrong) {
  const std::pair<const char*, std::string> cases[] = {
      {" ", R"(paste a JSON config with an "mcpServers" object)"},
      {"{", "invalid JSON: "},
      {R"({"mcpServers": null})", "expected a JSON object of MCP servers"},
      {R"({"mcpServers": {}})", "the config lists no MCP servers"},
      {R"({"a\"\n": 1})", R"(server "a\"\n": expected an object)"},
      {R"({"url": "http://a", "type": "Web-Socket"})",
       R"(server: unsupported transport "web_socket" (expected stdio, http or sse))"},
      {R"({"command": "x", "args": "y"})", "server: args must be an array"},
      {R"({"command": "x", "args": [1]})", "server: args must be strings"},
      {R"({"url": "http://a", "env": {"A": []}})", "server: env values must be strings"},
      {R"({"command": "x", "headers": 1})", "server: headers must be an object"},
      {R"({"url": "HTTP://a"})", "server: url must be http(s)"},
      {R"({"command": " "})", "server: needs a command or a url"},
      {R"({"command": "${input:key}"})", "server: ${input:key} is a VS Code prompt variable"},
      {R"({"command": "${MCP_TEST_UNSET}"})",
       "server: $MCP_TEST_UNSET is not set in the environment tavix runs in"},
  };
  for (const auto& [pasted, message] : cases)
    EXPECT_THAT(error_of(parse_mcp_servers_json(pasted)),
                testing::StartsWith("invalid MCP config: " + message));
}

}  // namespace
}  // namespace tavix::mcp

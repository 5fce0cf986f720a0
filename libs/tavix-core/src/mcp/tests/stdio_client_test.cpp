#include <tavix/base/known_secrets.h>
#include <tavix/mcp/client.h>
#include <tavix/net/http.h>
#include <tavix/testing/testing.h>

namespace tavix::mcp {
namespace {

using test::error_of;
using test::must;
using testing::EndsWith;
using testing::StartsWith;

const std::string answer = R"(echo '{"id":1,"result":"answer"}')";

class StdioClient : public testing::Test {
 protected:
  McpClient serving(std::string script) {
    return must(McpClient::open({.command = "sh", .args = {"-c", std::move(script)}}, http));
  }

  // What a first call gives, as text.
  std::string outcome_with(std::string script, json::Value arguments = json::Object()) {
    const auto result = serving(std::move(script)).call_tool("tool", std::move(arguments));
    return result ? result->dump() : error_of(result);
  }

  net::HttpClient http;
};

TEST_F(StdioClient, FindsTheReplyAmongWhateverElseTheServerWrites) {
  const std::string distractions[] = {
      "yes junk | head -n 128; echo; echo '  '",
      R"(echo '{"id":1,"method":"roots/list"}')",
      R"(echo '{"id":"1","result":0}'; echo '{"id":2,"result":0}'; yes '[]' | head -n 200)",
      // More than a pipe holds, after a line that is not text.
      R"(printf '\377\n' >&2; head -c 1000000 /dev/zero >&2 || exit)",
  };
  for (const auto& distraction : distractions)
    EXPECT_EQ(outcome_with("read request; " + distraction + "; " + answer), R"("answer")") << distraction;
}

TEST_F(StdioClient, ReportsEachWayInWhichAServerFails) {
  const std::pair<const char*, const char*> cases[] = {
      {"read r; yes junk", "MCP protocol error: MCP server sent over 129 lines of non-JSON output"},
      {R"(read r; printf '\377\n')", "MCP transport error: stream did not contain valid UTF-8"},
      {R"(printf 'no key \n\n\377' >&2)",
       "MCP transport error: MCP server closed stdout; server stderr: no key\n\uFFFD"},
      {R"(read r; echo '{"id":1,"error":{"code":-32601,"message":"unknown"}}')",
       "MCP server error -32601: unknown"},
      {R"(read r; echo '{"id":1,"error":null,"result":1}')", "MCP server error -32000: unknown MCP error"},
  };
  for (const auto& [script, message] : cases) EXPECT_EQ(outcome_with(script), message);

  EXPECT_THAT(error_of(McpClient::open({.command = "sh", .env = {{"PATH", "/nowhere"}}}, http)),
              StartsWith("failed to spawn MCP server: failed to start sh ("));
}

// JSON that the reader refuses: a lone surrogate, nesting beyond its limit, a number out of range.
TEST_F(StdioClient, RefusesAtOnceAReplyThatTheReaderCannotTake) {
  const auto deep = std::string(200, '[') + std::string(200, ']');
  const std::pair<std::string, std::string> cases[] = {
      {R"({"result":"\ud800","id":1})",
       "MCP protocol error: invalid JSON-RPC response: lone surrogate in hex escape at line 1 column 17"},
      {R"({"id":1,"result":)" + deep + "}",
       "MCP protocol error: invalid JSON-RPC response: recursion limit exceeded at line 1 column 145"},
      {R"({"id":1,"result":1e400})",
       "MCP protocol error: invalid JSON-RPC response: number out of range at line 1 column 22"},
      // Not the reply, and so passed over.
      {R"({"method":"note","params":"\udc00"})"
       "\n"
       R"({"id":"1","result":"\ud800"})"
       "\n"
       R"({"id":1,"result":"answer"})",
       R"("answer")"},
  };
  for (const auto& [reply, outcome] : cases)
    EXPECT_EQ(outcome_with("read r; printf '%s\\n' '" + reply + "'"), outcome) << reply;
}

TEST_F(StdioClient, NamesTheToolThatTheReaderCannotTake) {
  const std::pair<std::string, std::string> cases[] = {
      {R"({"name":"fine","inputSchema":{}},{"name":"lone","description":"\ud800","inputSchema":{}})",
       R"(tool 2, named "lone": lone surrogate in hex escape at line 1 column 96)"},
      {R"({"description":"\ud800","name":"\udfff","inputSchema":{}})",
       R"(tool 1, named "\udfff": lone surrogate in hex escape at line 1 column 49)"},
      {R"(["listed","\ud800",{}])", R"(tool 1, named "listed": lone surrogate in hex escape)"},
      {R"({"inputSchema":)" + std::string(200, '[') + std::string(200, ']') + "}",
       "tool 1, which has no name: recursion limit exceeded"},
  };
  for (const auto& [tools, fault] : cases) {
    auto client = serving(R"(read r; printf '%s\n' '{"id":1,"result":{"tools":[)" + tools + "]}}'");
    EXPECT_THAT(error_of(client.list_tools()),
                StartsWith("MCP protocol error: invalid tools/list response: " + fault))
        << tools;
  }
}

TEST_F(StdioClient, KeepsOnlyTheEndOfStandardError) {
  const auto message = outcome_with("seq 50000 >&2; yes | tr -d '\\n' | head -c 1000000 >&2; echo last >&2");
  EXPECT_THAT(message, EndsWith("yylast"));
  EXPECT_LT(message.size(), 4100U);
}

// The tail is cut outside every known secret, so that the secret that it would begin inside is whole and
// can be concealed.
TEST_F(StdioClient, CutsTheEndOfStandardErrorOutsideEverySecret) {
  const std::string token = "tok-0123456789abcdefghijklmn";
  KnownSecrets secrets;
  secrets.learn(token);
  const McpServerSpec spec{
      .command = "sh",
      .args = {"-c", R"(printf 'token %s' "$TOKEN" >&2; yes | tr -d '\n' | head -c 3990 >&2)"},
      .env = {{"TOKEN", token}}};
  const auto failure = [&](const KnownSecrets* known) {
    return error_of(must(McpClient::open(spec, http, known)).call_tool("tool", json::Object()));
  };
  EXPECT_THAT(failure(&secrets), testing::HasSubstr("server stderr: ${TOKEN}yyy"));
  EXPECT_THAT(failure(nullptr), testing::HasSubstr("server stderr: " + token.substr(18) + "yyy"));
}

TEST_F(StdioClient, SendsALargeRequestToAServerThatWritesBeforeItReads) {
  EXPECT_EQ(
      outcome_with("yes '{}' | head -n 50000; head -n 1 >/dev/null; " + answer, std::string(1'000'000, 'x')),
      R"("answer")");
}

TEST_F(StdioClient, AfterARequestThatAStopCutShortTheNextOneStandsOnALineOfItsOwn) {
  // The first line the server reads holds whatever came of the cut request; the next call must not be part
  // of it, or the server never sees that call.
  auto client = serving(R"(
    read -r first
    case "$first" in *'"id":2,'*) echo '{"id":2,"result":"merged"}' ;; *) read -r second; echo '{"id":2,"result":"whole"}' ;; esac)");
  std::stop_source stop;
  stop.request_stop();
  // More than a pipe holds, so that only its start is written before the stop is seen.
  EXPECT_FALSE(client.call_tool("tool", std::string(1'000'000, 'x'), stop.get_token()));
  EXPECT_EQ(must(client.call_tool("tool", json::Object())), "whole");
}

TEST_F(StdioClient, ReadsTheToolList) {
  auto client = serving(R"(
    read r; echo '{"id":1,"result":{"tools":[{"name":"look","inputSchema":{},"annotations":{"readOnlyHint":true}},' \
      '{"name":"wipe","inputSchema":{},"annotations":{"readOnlyHint":true,"destructiveHint":true}},' \
      '{"name":"plain","inputSchema":{},"annotations":null}]}}'
    read r; echo '{"id":2,"result":{}}'
    read r; echo '{"id":3,"result":{"tools":[{"name":"bare"}]}}'
    read r; echo '{"id":4,"result":{"tools":[{"name":"fine","inputSchema":{}},{"name":42,"inputSchema":{}}]}}'
    read r; echo '{"id":5,"result":{"tools":[{"inputSchema":{}}]}}'
    read r; printf '{"id":6,"result":{"tools":[{"name":{"long":"%0100000d"},"inputSchema":{}}]}}\n' 0)");

  const auto tools = must(client.list_tools());
  ASSERT_EQ(tools.size(), 3U);
  EXPECT_TRUE(tools[0].is_read_only());
  EXPECT_FALSE(tools[1].is_read_only());
  EXPECT_EQ(json::write(tools[2]), R"({"name":"plain","description":null,"inputSchema":{}})");
  EXPECT_TRUE(must(client.list_tools()).empty());
  EXPECT_THAT(
      error_of(client.list_tools()),
      StartsWith("MCP protocol error: invalid tools/list response: tool 1, named \"bare\": missing field"));
  EXPECT_EQ(error_of(client.list_tools()),
            "MCP protocol error: invalid tools/list response: tool 2, named 42: invalid type: integer `42`, "
            "expected a "
            "string");
  EXPECT_THAT(
      error_of(client.list_tools()),
      StartsWith(
          "MCP protocol error: invalid tools/list response: tool 1, which has no name: missing field"));
  // A server that names a tool with megabytes is not repeated whole.
  const auto long_name = error_of(client.list_tools());
  EXPECT_THAT(long_name,
              StartsWith("MCP protocol error: invalid tools/list response: tool 1, named {\"long\":\"000"));
  EXPECT_LT(long_name.size(), 300U) << long_name.size();
}

}  // namespace
}  // namespace tavix::mcp

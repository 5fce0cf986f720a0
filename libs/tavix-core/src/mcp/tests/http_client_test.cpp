#include <tavix/mcp/client.h>
#include <tavix/testing/http_server.h>
#include <tavix/testing/testing.h>

namespace tavix::mcp {
namespace {

using test::error_of;
using test::must;

TEST(HttpClient, ShakesHandsAndThenCarriesTheSession) {
  const test::HttpServer server([](const test::ServedRequest& request, test::Responder& responder) {
    if (request.body.contains("clientInfo")) return responder.send(200, "{}", {{"Mcp-Session-Id", "one"}});
    responder.send(202, request.body.contains("tools/list") ? "{}" : "");
  });
  const net::HttpClient http;
  auto client = must(McpClient::open({.url = server.url("/mcp"), .headers = {{"X-Key", "key"}}}, http));
  must(client.initialize());
  must(client.list_tools());

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3U);
  EXPECT_EQ(requests[0].header("mcp-session-id"), "");
  EXPECT_EQ(requests[1].body, R"({"jsonrpc":"2.0","method":"notifications/initialized","params":{}})");
  EXPECT_EQ(requests[2].body, R"({"id":2,"jsonrpc":"2.0","method":"tools/list","params":{}})");
  EXPECT_EQ(requests[2].header("mcp-session-id"), "one");
  EXPECT_EQ(requests[2].header("x-key"), "key");
}

TEST(HttpClient, ReadsEachKindOfReply) {
  const struct {
    int status;
    const char* type;
    const char* body;
    const char* outcome;
  } cases[] = {
      {200, "application/json; Charset=\"ISO-8859-1\"", "{\"id\":7,\"result\":\"caf\xE9\"}", "café"},
      {200, "text/event-stream",
       "data: junk\r\ndata: {\"id\":1,\"method\":\"ping\"}\r\n\r\ndata:{\"id\":1,\"result\":\"found\"}",
       "found"},
      {200, "text/event-stream", "data: {\"id\":1,\ndata: \"result\":1}\n",
       "MCP protocol error: SSE stream carried no response for this request"},
      {200, "text/event-stream", "data: {\"id\":1,\"result\":\"\\udc00\"}\n",
       "MCP protocol error: invalid JSON-RPC response: lone surrogate in hex escape"},
      {200, "application/json", R"({"id":1,"method":"ping"})",
       "MCP protocol error: invalid JSON-RPC response: "},
      {202, "application/json", "", "MCP protocol error: invalid JSON-RPC response: "},
      {401, "text/plain", "wrong key", "MCP transport error: HTTP 401 Unauthorized"},
      {599, "text/plain", "", "MCP transport error: HTTP 599 <unknown status code>"},
  };
  const net::HttpClient http;
  for (const auto& reply : cases) {
    const test::HttpServer server([&](const test::ServedRequest&, test::Responder& responder) {
      responder.send(reply.status, reply.body, {{"Content-Type", reply.type}});
    });
    const auto result = must(McpClient::open({.url = server.url()}, http)).call_tool("tool", nullptr);
    EXPECT_THAT(result ? result->string_or() : error_of(result), testing::StartsWith(reply.outcome));
  }
}

TEST(HttpClient, KeepsTheAddressOutOfItsFailures) {
  const test::HttpServer rude([](const test::ServedRequest&, test::Responder&) {});
  const net::HttpClient http;
  for (const auto& host :
       {fmt::format("127.0.0.1:{}", rude.port()), std::string("127.0.0.1:1"), std::string("[")}) {
    auto client = must(McpClient::open({.url = "http://secret:secret@" + host + "/mcp?key=secret"}, http));
    EXPECT_THAT(error_of(client.initialize()),
                AllOf(testing::StartsWith("MCP transport error: "), Not(testing::HasSubstr("secret"))));
  }
}

}  // namespace
}  // namespace tavix::mcp

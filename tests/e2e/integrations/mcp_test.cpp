#include <cstdlib>
#include <fstream>

#include <tavix/testing/http_server.h>

#include "peers.h"

namespace tavix::test {
namespace {

using testing::Contains;
using testing::HasSubstr;
using testing::Not;

json::Value status(const char* id, bool connected) {
  return json::Object{{"serverId", id}, {"connected", connected}};
}

// A server that has started a process of its own before it runs `script`.
class ProcessFamily {
 public:
  json::Object server(const std::string& script) const {
    return stdio_server(
        "family", "sh",
        {"-c", R"(sleep 600 & echo $$ $! > "$0.new"; mv "$0.new" "$0"; )" + script, folder_ / "ids"});
  }

  int living() const {
    int count = 0;
    std::ifstream ids(folder_ / "ids");
    for (std::string id; ids >> id;) {
      // A zombie has no program.
      std::error_code gone;
      if (!std::filesystem::read_symlink("/proc/" + id + "/exe", gone).empty()) ++count;
    }
    return count;
  }

 private:
  TempFolder folder_;
};

TEST(Mcp, ManagesRealServersAndReconnectsThemAfterARestart) {
  const EverythingOverHttp remote;
  Driver driver;
  const auto local = connect_server(driver, everything_over_stdio(" local "));
  EXPECT_THAT(*local["tools"].as_array(), Contains("echo"));
  EXPECT_EQ(local["envKeys"], parse_json(R"(["TOKEN"])"));
  EXPECT_EQ(connect_server(driver, http_server("remote", remote.url()))["transport"], "http");
  const auto echo = driver.ok("chat_mcp_tools", {{"id", "remote"}}).at(0);
  EXPECT_EQ(parse_json(echo["inputSchema"].string_or())["type"], "object");

  EXPECT_EQ(driver.ok("chat_mcp_disconnect", {{"id", "remote"}}), true);
  EXPECT_EQ(error_of(driver.call("chat_mcp_tools", {{"id", "remote"}})),
            "MCP server disconnected in Integrations: remote");
  driver.ok("chat_mcp_reconnect", {{"id", "remote"}});
  // The reconnect of the saved servers at start may still be under way and announce its own.
  driver.next_event("chat://mcp", [](const json::Value& event) { return event == status("remote", true); });

  driver.ok("chat_mcp_disconnect", {{"id", "local"}});
  driver.ok("chat_mcp_connect", stdio_server("lost", "/nowhere"));
  driver.restart();
  const std::vector events{driver.next_event("chat://mcp"), driver.next_event("chat://mcp"),
                           driver.next_event("chat://mcp")};
  EXPECT_THAT(events, testing::UnorderedElementsAre(status("local", true), status("remote", true),
                                                    status("lost", false)));
  EXPECT_THAT(driver.ok("chat_mcp_list").dump() + driver.log(), Not(HasSubstr(canary)));

  EXPECT_EQ(driver.ok("chat_mcp_remove", {{"id", "local"}}), true);
  EXPECT_EQ(driver.ok("chat_mcp_remove", {{"id", "local"}}), false);
  EXPECT_EQ(error_of(driver.call("chat_mcp_reconnect", {{"id", "local"}})), "mcp server not found: local");
}

TEST(Mcp, ImportsPastedServersAndAnnouncesEach) {
  Driver driver;
  const json::Value config =
      json::Object{{"mcpServers", json::Object{{"Every Thing", everything_over_stdio("")}}}};
  EXPECT_EQ(driver.ok("chat_mcp_import_json", {{"json", config.dump()}}).at(0)["id"], "every-thing");
  EXPECT_EQ(driver.next_event("chat://mcp"), status("every-thing", true));
  EXPECT_EQ(error_of(driver.call("chat_mcp_import_json", {{"json", "{}"}})),
            "invalid MCP config: the config lists no MCP servers");
}

TEST(Mcp, NeverShowsATokenThatWasExpandedIntoAnArgument) {
  const std::string config = R"({"command": "sh", "args": ["-c", "echo $0 >&2", "${NOTES_LOGIN}"]})";
  setenv("NOTES_LOGIN", canary.c_str(), 1);  // NOLINT(concurrency-mt-unsafe): no other thread yet
  Driver driver;
  unsetenv("NOTES_LOGIN");  // NOLINT(concurrency-mt-unsafe): the driver is another process
  EXPECT_EQ(driver.ok("chat_mcp_import_json", {{"json", config}}).at(0)["args"].at(2), "${NOTES_LOGIN}");

  driver.restart();
  const auto view = settled_view(driver, "sh");
  EXPECT_THAT(view["lastError"].string_or(), testing::EndsWith("server stderr: ${NOTES_LOGIN}"));
  EXPECT_THAT(view.dump(), Not(HasSubstr(canary)));
}

TEST(Mcp, RefusesBadEntriesAndSavesServersThatFail) {
  Driver driver;
  const std::pair<json::Object, const char*> refused[] = {
      {stdio_server("a/b", "sh"), "server id must be a simple name"},
      {http_server("a", "HTTP://localhost"), "server URL must be http(s)"},
      {stdio_server("a", " "), "server command or URL is required"},
  };
  for (const auto& [server, message] : refused)
    EXPECT_EQ(error_of(driver.call("chat_mcp_connect", server)), message);
  EXPECT_TRUE(driver.ok("chat_mcp_list").elements().empty());

  const std::pair<json::Object, const char*> failing[] = {
      {stdio_server("junk", "yes"), "MCP protocol error: MCP server sent over 129 lines of non-JSON output"},
      {stdio_server("early", "sh", {"-c", "echo bad key $TOKEN >&2"}),
       "MCP transport error: MCP server closed stdout; server stderr: bad key ${TOKEN}"},
      {stdio_server("refusing", "sh",
                    {"-c", R"(read r; printf '{"id":1,"error":{"code":1,"message":"%s"}}\n' $TOKEN)"}),
       "MCP server error 1: ${TOKEN}"},
      {stdio_server("missing", "/nowhere"), "failed to spawn MCP server: failed to start /nowhere ("},
      {http_server("down", "http://127.0.0.1:1/mcp"), "MCP transport error: "},
  };
  for (const auto& [server, message] : failing)
    EXPECT_THAT(connect_server(driver, server)["lastError"].string_or(),
                AllOf(testing::StartsWith(message), Not(HasSubstr(canary))));
}

TEST(Mcp, SaysWhyAServerIsNotConnectedWhenTheReaderRefusesItsTools) {
  // JSON allows a lone surrogate in a text, and some writers make one; the server stays up.
  const auto server = stdio_server("lone", "sh", {"-c", R"(read r; echo '{"id":1,"result":{}}'; read r; read r
                printf '%s\n' '{"id":2,"result":{"tools":[{"name":"echo","description":"\ud800","inputSchema":{}}]}}'
                sleep 600)"});
  const std::string reason =
      R"(MCP protocol error: invalid tools/list response: tool 1, named "echo": lone surrogate in hex escape)";
  Driver driver;
  const auto answer = driver.ok("chat_mcp_connect", server);
  EXPECT_EQ(answer["connected"], false);
  EXPECT_THAT(answer["lastError"].string_or(), testing::StartsWith(reason));
  EXPECT_EQ(settled_view(driver, "lone")["lastError"], answer["lastError"]);
  EXPECT_THAT(driver.log(), HasSubstr("MCP server lone is not connected: " + reason));
}

TEST(Mcp, LeavesNoProcessOfAConnectedOrASilentServer) {
  const auto answering = fmt::format("exec '{}' '{}'", node_path().string(), everything_script());
  Driver driver;
  for (const auto& script : {answering, std::string("wait")}) {
    for (const std::string ending : {"chat_mcp_disconnect", "chat_mcp_remove", "quit"}) {
      SCOPED_TRACE(ending + " after " + script);
      const ProcessFamily family;
      driver.send("chat_mcp_connect", family.server(script));
      ASSERT_TRUE(eventually([&] { return family.living() == 2; }));
      if (script == answering) {
        EXPECT_EQ(settled_view(driver, "family")["connected"], true);
      }

      if (ending == "quit") {
        driver.quit();
      } else {
        driver.ok(ending, {{"id", "family"}});
      }
      EXPECT_TRUE(eventually([&] { return family.living() == 0; }));
    }
    driver.restart();
    driver.ok("chat_mcp_remove", {{"id", "family"}});
  }
}

TEST(Mcp, ASilentServerHoldsUpNeitherTheAnswerNorItsId) {
  Driver driver;
  const auto view = driver.ok("chat_mcp_connect", stdio_server("slow", "sleep", {"600"}));
  EXPECT_EQ(view["connected"], false);
  EXPECT_EQ(error_of(driver.call("chat_mcp_tools", {{"id", "slow"}})), "MCP server not connected: slow");
  EXPECT_EQ(driver.ok("chat_mcp_disconnect", {{"id", "slow"}}), false);
  EXPECT_EQ(connect_server(driver, everything_over_stdio("slow"))["connected"], true);
}

TEST(Composio, IsAServerWithAKeyThatNeverComesBack) {
  const auto key = "ck_" + canary;
  const HttpServer service([&](const ServedRequest& request, Responder& responder) {
    responder.send(request.header("x-consumer-api-key") == key ? 200 : 401, "{}");
  });
  Driver driver({.settings = {{"composio_endpoint", service.url("/mcp")}}});
  for (const auto* malformed : {"ck_1234", "sk_123456789"})
    EXPECT_EQ(error_of(driver.call("chat_composio_connect", {{"key", malformed}})),
              "Composio consumer key must start with ck_");

  driver.ok("chat_composio_connect", {{"key", "ck_revoked"}});
  EXPECT_EQ(settled_view(driver, "composio")["lastError"], "MCP transport error: HTTP 401 Unauthorized");
  EXPECT_EQ(driver.next_event("chat://mcp"), status("composio", false));
  EXPECT_THAT(driver.ok("chat_composio_connect", {{"key", " " + key}}).dump(), Not(HasSubstr(canary)));
  driver.restart();
  EXPECT_EQ(driver.next_event("chat://mcp"), status("composio", true));
  EXPECT_EQ(driver.ok("chat_composio_apps"), json::Array());

  EXPECT_EQ(driver.ok("chat_composio_disconnect"), true);
  EXPECT_EQ(driver.next_event("chat://mcp"), status("composio", false));
  EXPECT_EQ(driver.ok("chat_composio_disconnect"), false);

  driver.options.settings["composio_endpoint"] = "";
  driver.restart();
  EXPECT_EQ(error_of(driver.call("chat_composio_connect", {{"key", key}})),
            "Composio is not configured in this build.");
}

}  // namespace
}  // namespace tavix::test

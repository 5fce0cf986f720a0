#include <thread>

#include "peers.h"
#include "support/chat_driver.h"

namespace tavix::test {
namespace {

using json::Object;
using testing::HasSubstr;
using testing::Not;

// An MCP server over HTTP that answers all but a call of "wait", whose reply begins and never ends.
class StuckOverHttp {
 public:
  StuckOverHttp()
      : server_([this](const ServedRequest& request, Responder& responder) { serve(request, responder); }) {}

  std::string url() const { return server_.url("/mcp"); }
  // It comes into its stride once called.
  Trickle& wait() const { return *wait_; }

 private:
  void serve(const ServedRequest& request, Responder& responder) {
    const auto message = parse_json(request.body);
    if (!message.find("id")) return responder.send(202, "");
    const auto method = message["method"].string_or();
    if (method == "tools/call" && message["params"]["name"] == "wait") {
      responder.begin(200, {{"Content-Type", "text/event-stream"}});
      wait_->flow(responder);
      return;
    }
    const auto tool = [](const char* name) {
      return Object{{"name", name}, {"description", ""}, {"inputSchema", Object{{"type", "object"}}}};
    };
    const json::Value result =
        method == "initialize" ? Object{{"protocolVersion", "2025-06-18"},
                                        {"capabilities", Object{{"tools", Object()}}},
                                        {"serverInfo", Object{{"name", "stuck"}, {"version", "1"}}}}
        : method == "tools/list"
            ? Object{{"tools", json::Array{tool("wait"), tool("answer")}}}
            : Object{{"content", json::Array{Object{{"type", "text"}, {"text", "Answered"}}}}};
    const json::Value reply = Object{{"jsonrpc", "2.0"}, {"id", message["id"]}, {"result", result}};
    responder.send(200, reply.dump(), {{"Content-Type", "application/json"}});
  }

  const std::shared_ptr<Trickle> wait_ = std::make_shared<Trickle>();
  HttpServer server_;
};

class ToolTurn : public testing::Test {
 protected:
  // A turn in a new thread that makes this one call. Gives what the model was sent after it.
  std::string after_calling(std::string tool, Object arguments) {
    chat.model.enqueue(ScriptedReply::calling(std::move(tool), std::move(arguments)));
    chat.model.enqueue(ScriptedReply::saying("Done."));
    chat.ask(chat.new_thread(bot_id), "Go on.");
    return chat.model.requests().back()["messages"].dump();
  }

  std::string after_mcp_call(const char* server, const char* tool, Object arguments = {}) {
    return after_calling("mcp_call_tool",
                         {{"serverId", server}, {"tool", tool}, {"arguments", std::move(arguments)}});
  }

  ChatDriver chat;
  Driver& driver = chat.driver;
  const std::string bot_id = chat.new_bot();
};

TEST_F(ToolTurn, UsesARealServerOverBothTransports) {
  const EverythingOverHttp remote;
  connect_server(driver, everything_over_stdio("local"));
  connect_server(driver, http_server("remote", remote.url()));

  for (const auto* server : {"local", "remote"}) {
    SCOPED_TRACE(server);
    const auto listed = after_calling("mcp_list_tools", {{"serverId", server}});
    EXPECT_THAT(listed,
                AllOf(HasSubstr("Connected MCP servers: local, remote."), HasSubstr("get-tiny-image")));
    EXPECT_THAT(after_mcp_call(server, "get-sum", {{"a", 1200}, {"b", 34}}), HasSubstr("1234"));
    EXPECT_THAT(after_mcp_call(server, "get-tiny-image"), HasSubstr(R"("url":"data:image/png;base64,iVBOR)"));
  }

  driver.ok("chat_mcp_disconnect", {{"id", "local"}});
  EXPECT_THAT(after_mcp_call("local", "echo"), HasSubstr("MCP server disconnected in Integrations: local"));
}

TEST_F(ToolTurn, StopAbandonsACallThatIsNotAnsweredAndKeepsTheConnection) {
  // The reference server over stdio, with a copy of what it is sent.
  const TempFolder folder;
  const auto sent = folder / "sent";
  connect_server(
      driver, stdio_server("local", "sh",
                           {"-c", R"(tee "$0" | exec "$1" "$2")", sent, node_path(), everything_script()}));
  const StuckOverHttp remote;
  connect_server(driver, http_server("remote", remote.url()));

  struct Case {
    const char* server;
    const char* tool;
    Object arguments;
    std::function<void()> wait_until_called;
    const char* then_tool;
    const char* then_answer;
  };
  const std::vector<Case> cases{
      {"local", "trigger-long-running-operation", Object{{"duration", 600}, {"steps", 1}},
       [&] { EXPECT_TRUE(eventually([&] { return read_file(sent).contains("tools/call"); })); }, "get-sum",
       "1234"},
      {"remote", "wait", Object(), [&] { remote.wait().wait_until_flowing(); }, "answer", "Answered"},
  };
  for (const auto& [server, tool, arguments, wait_until_called, then_tool, then_answer] : cases) {
    SCOPED_TRACE(server);
    chat.model.enqueue(ScriptedReply::calling(
        "mcp_call_tool", Object{{"serverId", server}, {"tool", tool}, {"arguments", arguments}}));
    const auto thread = chat.new_thread(bot_id);
    chat.send(thread, "Wait for it.");
    wait_until_called();
    EXPECT_LT(chat.cancel_turn(thread), 1s);

    chat.model.enqueue(ScriptedReply::saying("Fine."));
    chat.ask(thread, "Again.");
    EXPECT_EQ(settled_view(driver, server)["connected"], true);
    EXPECT_THAT(after_mcp_call(server, then_tool, {{"a", 1200}, {"b", 34}}), HasSubstr(then_answer));
  }
  remote.wait().wait_until_client_left();
}

TEST_F(ToolTurn, StopEndsTheWaitForAServerConnectedOnDemand) {
  // Its handshake is never answered, so its connect is still under way when the turn asks for its tools.
  (void)driver.call("chat_mcp_connect", stdio_server("mirroir", "sleep", {"600"}));
  chat.model.enqueue(ScriptedReply::calling("mcp_list_tools", Object{{"serverId", "mirroir"}}));
  const auto thread = chat.new_thread(bot_id);
  chat.send(thread, "List.");
  ASSERT_TRUE(eventually([&] { return chat.model.requests().size() == 1; }));
  std::this_thread::sleep_for(300ms);
  EXPECT_LT(chat.cancel_turn(thread), 1s);
}

TEST_F(ToolTurn, SurvivesAServerThatWentAwayAndLearnsNothingOfItsAddress) {
  {
    const EverythingOverHttp remote;
    connect_server(driver, http_server("remote", remote.url()));
  }
  EXPECT_THAT(after_mcp_call("remote", "echo"),
              AllOf(HasSubstr("MCP transport error: "), Not(HasSubstr(canary))));
  EXPECT_EQ(settled_view(driver, "remote")["connected"], true);
}

TEST_F(ToolTurn, ShowsInTheListOfComposioApps) {
  connect_server(driver, everything_over_stdio("composio"));
  after_mcp_call("composio", "echo", {{"message", "GMAIL_SEND_EMAIL"}});
  EXPECT_EQ(driver.ok("chat_composio_apps"), parse_json(R"(["gmail"])"));
}

TEST_F(ToolTurn, ReadsTheLibraryAsItIsNow) {
  const auto skill = driver.ok("chat_skill_save",
                               {{"name", "report"}, {"description", ""}, {"content", "Count the pears."}});
  EXPECT_THAT(after_calling("skill_read", {{"name", "report"}}), HasSubstr("Count the pears."));
  driver.ok("chat_skill_remove", {{"id", skill["id"]}});
  EXPECT_THAT(after_calling("skill_read", {{"name", "report"}}), HasSubstr("unknown skill: report"));

  const TempFolder plugin;
  write_file(plugin / "plugin.json", R"({"id": "desk", "name": "Desk"})");
  write_file(plugin / "skills/triage/SKILL.md", "Sort by age.");
  driver.ok("chat_plugin_install", {{"path", plugin.path().string()}});
  EXPECT_THAT(after_calling("skill_read", {{"name", "triage"}}), HasSubstr("Sort by age."));
  write_file(plugin / "skills/triage/SKILL.md", "Sort by harm.");
  driver.restart();
  EXPECT_THAT(after_calling("skill_read", {{"name", "triage"}}), HasSubstr("Sort by harm."));
  driver.ok("chat_plugin_remove", {{"id", "desk"}});
  EXPECT_THAT(after_calling("skill_read", {{"name", "triage"}}), HasSubstr("unknown skill: triage"));
}

}  // namespace
}  // namespace tavix::test

#include "peers.h"
#include "support/chat_driver.h"

namespace tavix::test {
namespace {

using json::Object;
using testing::HasSubstr;
using testing::Not;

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

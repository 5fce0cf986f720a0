#include <tavix/testing/http_server.h>

#include "peers.h"

namespace tavix::test {
namespace {

// Null when there is none.
json::Value skill_named(Driver& driver, const char* name) {
  const auto skills = driver.ok("chat_skills_list");
  for (const auto& skill : skills.elements()) {
    if (skill["name"] == name) return skill;
  }
  return nullptr;
}

TEST(Skills, OnlyThePersonsOwnCanBeEditedAndRemoved) {
  Driver driver;
  json::Object draft{{"name", " report "}, {"description", " weekly "}, {"content", " text "}};
  draft["id"] = driver.ok("chat_skill_save", draft)["id"];
  draft["name"] = "digest ";
  const auto edited = driver.ok("chat_skill_save", draft);
  EXPECT_EQ(edited, skill_named(driver, "digest"));
  EXPECT_EQ(edited["description"], "weekly");
  EXPECT_EQ(edited["content"], " text ");
  draft["name"] = " ";
  EXPECT_EQ(error_of(driver.call("chat_skill_save", draft)), "skill name is required");

  EXPECT_EQ(driver.ok("chat_skill_remove", {{"id", skill_named(driver, "user-story")["id"]}}), false);
  EXPECT_EQ(driver.ok("chat_skill_remove", {{"id", edited["id"]}}), true);
  EXPECT_TRUE(skill_named(driver, "digest").is_null());
}

TEST(Skills, AreImportedFromTheirPageOnce) {
  const std::string markdown = "---\nname: report\ndescription: weekly\n---\nWrite it.\n";
  const Certificate certificate({"raw.githubusercontent.com"});
  const HttpServer site([&](const ServedRequest&, Responder& responder) { responder.send(200, markdown); },
                        &certificate);
  Driver driver({.network = {certificate.file(), {site.standing_in_for("raw.githubusercontent.com")}}});

  const json::Object page{{"url", "https://github.com/o/r/tree/main/report"}};
  const auto skill = driver.ok("chat_skill_install_from_url", page);
  EXPECT_EQ(skill["source"], "user");
  EXPECT_EQ(skill["content"], markdown);
  EXPECT_EQ(site.requests().at(0).target, "/o/r/main/report/SKILL.md");
  EXPECT_THAT(site.requests().at(0).header("user-agent"), testing::StartsWith("tavix/"));
  EXPECT_EQ(error_of(driver.call("chat_skill_install_from_url", page)),
            "a skill named report already exists");
}

class Plugins : public testing::Test {
 protected:
  Plugins() { write_skill("first"); }

  void write_skill(std::string_view text) { write_file(folder / "skills/triage/SKILL.md", text); }

  Result<json::Value> install(const char* id, const json::Object& server) {
    const json::Value manifest = json::Object{{"id", id}, {"name", "Desk"}, {"mcp", json::Array{server}}};
    write_file(folder / "plugin.json", manifest.dump());
    return driver.call("chat_plugin_install", {{"path", folder.path().string()}});
  }

  bool nothing_is_installed() {
    return driver.ok("chat_plugins_list").elements().empty() &&
           driver.ok("chat_mcp_list").elements().empty() && skill_named(driver, "triage").is_null();
  }

  TempFolder folder;
  Driver driver;
};

TEST_F(Plugins, AreInstalledReinstalledAndRemovedWithAllTheyBring) {
  const auto server = everything_over_stdio("tools");
  const auto plugin = must(install("desk", server));
  EXPECT_EQ(skill_named(driver, "triage")["pluginId"], "desk");
  EXPECT_EQ(error_of(driver.call("chat_mcp_connect", server)),
            "this server is provided by an installed plugin");
  EXPECT_EQ(error_of(driver.call("chat_mcp_import_json", {{"json", R"({"tools": {"command": "sh"}})"}})),
            "server tools is provided by an installed plugin");

  write_skill("second");
  must(install("desk", server));
  EXPECT_EQ(skill_named(driver, "triage")["content"], "second");
  EXPECT_EQ(driver.ok("chat_plugins_list"), json::Value(json::Array{plugin}));

  write_skill("third");
  driver.restart();
  EXPECT_EQ(skill_named(driver, "triage")["content"], "third");
  EXPECT_EQ(settled_view(driver, "tools")["connected"], true);

  driver.ok("chat_plugin_remove", {{"id", " desk "}});
  EXPECT_TRUE(nothing_is_installed());
  EXPECT_EQ(error_of(driver.call("chat_mcp_tools", {{"id", "tools"}})),
            "MCP server disconnected in Integrations: tools");
}

TEST_F(Plugins, NeverTakeOverAServerAndCanBeRemovedByAnyId) {
  const auto server = stdio_server("tools", "/nowhere");
  driver.ok("chat_mcp_connect", server);
  EXPECT_EQ(error_of(install("desk", server)),
            "an MCP server named tools is already configured outside this plugin");
  driver.ok("chat_mcp_remove", {{"id", "tools"}});
  EXPECT_TRUE(nothing_is_installed());

  must(install(" spaced ", server));
  driver.ok("chat_plugin_remove", {{"id", " spaced "}});
  EXPECT_TRUE(nothing_is_installed());
}

}  // namespace
}  // namespace tavix::test

/*
 * Checks that installing a plugin is one step: a failure at the plugins table must also undo the
 * plugin's server and skills.
 */
#include "chat_store/plugins.h"
#include "chat_store/testing/store_fixture.h"

namespace tavix {
namespace {

using PluginInstall = test::StoreFixture;

TEST_F(PluginInstall, LeavesNothingBehindWhenItsLastWriteFails) {
  test::write_file(folder / "desk/plugin.json",
                   R"({"id": "desk", "name": "Desk", "mcp": [{"id": "tools", "command": "sh"}]})");
  test::write_file(folder / "desk/skills/triage/SKILL.md", "text");
  // Only the row in plugins is refused; the server and the skill could be stored, so finding none
  // shows they were taken back.
  execute("CREATE TRIGGER refuse BEFORE INSERT ON plugins BEGIN SELECT RAISE(ABORT, 'refused'); END");

  EXPECT_THAT(test::error_of(store->plugins().install_plugin((folder / "desk").string())),
              testing::HasSubstr("refused"));
  EXPECT_EQ(count("mcp_servers"), 0);
  EXPECT_EQ(count("skills WHERE source = 'plugin'"), 0);
}

}  // namespace
}  // namespace tavix

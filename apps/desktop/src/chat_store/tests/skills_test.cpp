/*
 * Checks how skills are read from SKILL.md text, kept in the store and loaded from plugin folders.
 * Built-in, personal and plugin skills share one table with unique names, and their source decides
 * who may change them: reopening the store restores altered built-ins, save_skill changes only the
 * person's own, and a sync replaces those of a plugin. The plugin bundle tests work on real
 * folders and links, because the rule that skills must lie inside the plugin's folder depends on
 * where a path really leads.
 */
#include "chat_store/skills.h"

#include "chat_store/plugin_bundle.h"
#include "chat_store/plugins.h"
#include "chat_store/skill_markdown.h"
#include "chat_store/testing/store_fixture.h"

namespace tavix::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Key;
using ::testing::Not;
using ::testing::StartsWith;

using Skills = StoreFixture;

TEST(SkillMarkdown, ReadsOnlyTheFrontMatter) {
  const std::pair<std::string_view, SkillFrontmatter> cases[] = {
      {"name: a", {"folder", ""}},
      {"---\r\nname: a\r\n---\r\n", {"folder", ""}},
      {"---\nname: a\r\nname:  b \n name: c\ndescription: x: y\n --- \nname: d", {"b", "x: y"}},
      {"---\nname:\n", {"", ""}},
  };
  for (const auto& [markdown, expected] : cases)
    EXPECT_EQ(parse_skill_frontmatter("folder", markdown), expected);
  // This parser is stricter: it does not fall back on a folder's name but refuses the text.
  EXPECT_EQ(error_of(parse_skill_markdown("# Title")), "the URL is not a SKILL.md (no frontmatter)");
  EXPECT_EQ(error_of(parse_skill_markdown("---\ndescription: x\n---")), "SKILL.md frontmatter needs a name");
}

TEST_F(Skills, KeyConceptsComeOnlyFromUnalteredBuiltIns) {
  // All built-in names are passed, yet only the seven listed below have concepts to give.
  const auto builtin = column("SELECT name FROM skills WHERE source = 'default'");
  const auto concepts = store->skills().key_concepts({builtin.begin(), builtin.end()});
  EXPECT_THAT(concepts, ElementsAre(Key("backlog-refinement-advisor"), Key("decision-rights-matrix"),
                                    Key("epic-breakdown-advisor"), Key("prioritization-advisor"),
                                    Key("roadmap-planning"), Key("sprint-planning"), Key("user-story")));
  for (const auto& [name, section] : concepts)
    EXPECT_THAT(section, AllOf(StartsWith("- "), Not(HasSubstr("## "))));

  // One character more is enough for the skill to count as altered, although its source is still
  // "default".
  execute("UPDATE skills SET content = content || '!' WHERE name = 'user-story'");
  execute("UPDATE skills SET content = 'Mine', source = 'user' WHERE name = 'sprint-planning'");
  EXPECT_TRUE(store->skills().key_concepts({"user-story", "sprint-planning", "unknown"}).empty());

  // Opening the store puts back the built-in text of user-story, but leaves sprint-planning alone
  // because it now belongs to the person.
  reopen();
  EXPECT_THAT(store->skills().key_concepts({"user-story", "sprint-planning"}),
              ElementsAre(Key("user-story")));
  EXPECT_THAT(column("SELECT content FROM skills WHERE name = 'sprint-planning'"), ElementsAre("Mine"));
}

TEST_F(Skills, OnlyThePersonsOwnSkillsCanBeOverwritten) {
  auto skills = store->skills();
  const auto mine = must(skills.save_skill({}, {"Report", "", "one"}));
  EXPECT_EQ(error_of(skills.save_skill({}, {"Report", "", ""})), "a skill named Report already exists");
  // Renaming onto a built-in's name is stopped by the table's unique names, not by the check for
  // new skills above.
  EXPECT_THAT(error_of(skills.save_skill(mine.id, {"user-story", "", ""})),
              testing::HasSubstr("UNIQUE constraint failed: skills.name"));
  EXPECT_EQ(must(skills.save_skill(mine.id, {"Report", "", "two"})).content, "two");

  const auto builtin = must(skills.list_skills()).back();
  EXPECT_EQ(error_of(skills.save_skill(builtin.id, {"x", "", ""})), "user skill not found: " + builtin.id);
}

TEST_F(Skills, APluginIsReadAgainButKeepsItsSkillsWhenThatFails) {
  const auto plugin = folder / "plugin";
  write_file(plugin / "plugin.json", R"({"id":"p","name":"P"})");
  write_file(plugin / "skills/b/SKILL.md", "---\nname: named\n---\n");
  write_file(plugin / "skills/a/SKILL.md", "No front matter");
  write_file(plugin / "skills/notes/README.md", "");
  // The plugin "gone" points to a folder that does not exist; its failure must not keep "p" from
  // being synced.
  execute("INSERT INTO plugins VALUES ('gone', 'Gone', '/nowhere', '1'), ('p', 'P', '" + plugin.string() +
          "', '2')");
  const auto synced = [&] {
    must(store->plugins().sync_plugin_skills());
    return column("SELECT name FROM skills WHERE source = 'plugin' AND plugin_id = 'p' ORDER BY rowid");
  };

  // Without front matter the folder's name "a" is used, and "notes" is no skill because it has no
  // SKILL.md.
  EXPECT_THAT(synced(), ElementsAre("a", "named"));
  // The new name collides with a built-in, so the sync of this plugin fails as a whole and its
  // former skills remain.
  write_file(plugin / "skills/b/SKILL.md", "---\nname: user-story\n---\n");
  EXPECT_THAT(synced(), ElementsAre("a", "named"));
  std::filesystem::remove_all(plugin / "skills/b");
  EXPECT_THAT(synced(), ElementsAre("a"));
}

TEST(PluginBundle, RefusesBadManifestsAndSkillsFromOutsideItsFolder) {
  const TempFolder folder;
  const auto plugin = folder / "plugin";
  EXPECT_EQ(error_of(load_plugin_bundle(plugin)), "no readable plugin.json in " + plugin.string());

  // The folder's name begins with "plugin", so comparing paths as plain text would wrongly find it
  // inside the plugin's folder.
  write_file(folder / "plugin-other/secret/SKILL.md", "");
  // A lone 0xff byte is not valid UTF-8.
  write_file(plugin / "binary/a/SKILL.md", "\xff");
  std::filesystem::create_directory_symlink(folder / "plugin-other", plugin / "link");
  std::filesystem::create_directories(plugin / "leaky/a");
  // Here the folder is genuine and only the file is a link, so checking the skills folder alone
  // would not find it.
  std::filesystem::create_symlink(folder / "plugin-other/secret/SKILL.md", plugin / "leaky/a/SKILL.md");
  const auto with_skills = [](const std::string& path) {
    return R"({"id":"p","name":"P","skills":")" + path + "\"}";
  };
  const std::pair<std::string, std::string> cases[] = {
      {R"({"id":"p"})", "invalid plugin manifest: missing field `name`"},
      {R"({"id":"p","name":" "})", "plugin manifest needs id and name"},
      {with_skills("../plugin-other"), "invalid plugin manifest: "},
      {with_skills((folder / "plugin-other").string()), "invalid plugin manifest: "},
      {with_skills("link"), "invalid plugin manifest: "},
      {with_skills("..\\u0000"), "invalid plugin manifest: "},
      {with_skills("binary"), "unreadable " + (plugin / "binary/a/SKILL.md").string()},
      {with_skills("leaky"), "unreadable " + (plugin / "leaky/a/SKILL.md").string() + ": it lies outside"},
      {with_skills("absent"), "(no error)"},
      {with_skills("./"), "(no error)"},
  };
  for (const auto& [manifest, error] : cases) {
    write_file(plugin / "plugin.json", manifest);
    EXPECT_THAT(error_of(load_plugin_bundle(plugin)), StartsWith(error)) << manifest;
  }
}

}  // namespace
}  // namespace tavix::test

/*
 * Stores skills of three sources in one table where names are unique: the person's own, those of
 * plugins, and the built-in ones embedded in the program. The source decides who may change a row:
 * saving and deleting touch only user skills, a plugin's set is replaced as a whole, and seeding
 * updates only default ones. key_concepts reads the embedded text, but asks the table whether it
 * is still in force.
 */
#include "chat_store/skills.h"

#include <algorithm>

#include <tavix/sql/database.h>

#include "chat_store/skill_markdown.h"
#include "embedded/chat_store_data.h"

namespace tavix {
namespace {

// insert_skill binds its values by position in this order, with created_at last, so a change here
// needs the same change there.
const std::string skill_columns = "id, name, description, content, source, plugin_id, updated_at";

// Parsed once, on first use. Each embedded file under skills/ must have front matter with a name,
// as value() is taken unchecked.
const std::vector<SkillDraft>& builtin_skills() {
  static const auto skills = [] {
    std::vector<SkillDraft> drafts;
    for (const auto& file : chat_store_data()) {
      if (!file.path.starts_with("skills/")) continue;
      const auto frontmatter = parse_skill_markdown(file.content).value();
      drafts.push_back({frontmatter.name, frontmatter.description, std::string(file.content)});
    }
    return drafts;
  }();
  return skills;
}

// The returned function holds only a view of the name, so it must be used while the draft lives.
// Errors that don't mention UNIQUE pass through unchanged.
auto skill_conflict_message(std::string_view name) {
  return [name](const Error& error) {
    return error.message().contains("UNIQUE") ? Error(fmt::format("a skill named {} already exists", name))
                                              : error;
  };
}

// Runs on the database or within a caller's transaction. The presence of plugin_id alone decides
// between a plugin skill and a user one.
Result<Skill> insert_skill(sql::Executor& executor, const SkillDraft& draft,
                           std::optional<std::string_view> plugin_id, std::string_view now) {
  return executor
      .query_one<Skill>("INSERT INTO skills (" + skill_columns +
                            ", created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?) RETURNING " + skill_columns,
                        new_id(), draft.name, draft.description, draft.content,
                        plugin_id ? SkillSource::Plugin : SkillSource::User, plugin_id, now, now)
      .map_error(skill_conflict_message(draft.name));
}

}  // namespace

SkillStore ChatStore::skills() {
  return SkillStore(*this);
}

Result<std::vector<Skill>> SkillStore::list_skills() {
  return database().query<Skill>("SELECT " + skill_columns + " FROM skills ORDER BY name");
}

Result<Skill> SkillStore::save_skill(const std::optional<std::string>& id, const SkillDraft& draft) {
  if (!id) return insert_skill(database(), draft, std::nullopt, store_.now());
  const auto update =
      "UPDATE skills SET name = ?, description = ?, content = ?, updated_at = ? "
      "WHERE id = ? AND source = 'user' RETURNING " +
      skill_columns;
  // Only a new skill is told apart from the one that has its name; a rename fails as the database says.
  auto updated = TRY(database().query_optional<Skill>(update, draft.name, draft.description, draft.content,
                                                      store_.now(), *id));
  // The id of a built-in or plugin skill ends here too, just like an unknown one.
  if (!updated) return fail("user skill not found: {}", *id);
  return std::move(*updated);
}

Result<bool> SkillStore::delete_skill(std::string_view id) {
  return TRY(database().execute("DELETE FROM skills WHERE id = ? AND source = 'user'", id)) > 0;
}

Result<> SkillStore::replace_plugin_skills(std::string_view plugin_id,
                                           const std::vector<SkillDraft>& skills) {
  return database().transaction(
      [&](sql::Transaction& transaction) { return replace_plugin_skills(transaction, plugin_id, skills); });
}

Result<> SkillStore::replace_plugin_skills(sql::Executor& transaction, std::string_view plugin_id,
                                           const std::vector<SkillDraft>& skills) {
  // The old rows go first, or a plugin's unchanged names would conflict with themselves. Callers
  // of this overload must pass a transaction: if a later insert fails, as for a name that a user
  // skill holds, the rollback brings the old rows back. An empty list just removes the plugin's
  // skills.
  TRY(transaction.execute("DELETE FROM skills WHERE plugin_id = ?", plugin_id));
  const auto now = store_.now();
  for (const auto& skill : skills) TRY(insert_skill(transaction, skill, plugin_id, now));
  return {};
}

Result<> SkillStore::seed_builtin_skills() {
  return database().transaction([&](sql::Transaction& transaction) -> Result<> {
    const auto now = store_.now();
    for (const auto& skill : builtin_skills()) {
      // A missing skill is inserted. A default row with other content is overwritten but keeps its
      // id and created_at, and one with equal content keeps its updated_at as well. A user or
      // plugin skill of the same name is left alone. Comparing content is enough, as the
      // description is parsed from it.
      TRY(transaction.execute(
          "INSERT INTO skills (id, name, description, content, source, created_at, updated_at) "
          "VALUES (?, ?, ?, ?, 'default', ?, ?) "
          "ON CONFLICT (name) DO UPDATE SET description = excluded.description, content = excluded.content, "
          "updated_at = excluded.updated_at WHERE source = 'default' AND content <> excluded.content",
          new_id(), skill.name, skill.description, skill.content, now, now));
    }
    return {};
  });
}

std::map<std::string, std::string> SkillStore::key_concepts(const std::vector<std::string_view>& names) {
  std::map<std::string, std::string> concepts;
  for (const auto& skill : builtin_skills()) {
    if (std::ranges::find(names, skill.name) == names.end()) continue;
    // Skips a built-in whose name now belongs to a user or plugin skill, or whose stored text
    // differs. A failed query counts as altered, so the result lacks that skill and no error is
    // reported.
    const auto unaltered = database().query_one<bool>(
        "SELECT EXISTS (SELECT 1 FROM skills WHERE name = ? AND source = 'default' AND content = ?)",
        skill.name, skill.content);
    if (!unaltered.value_or(false)) continue;
    if (const auto section = skill_section(skill.content, "Key Concepts"))
      concepts.emplace(skill.name, *section);
  }
  return concepts;
}

}  // namespace tavix

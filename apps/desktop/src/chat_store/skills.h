#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tavix/json/record.h>

#include "chat_store/chat_store.h"

namespace tavix {

namespace sql {
class Executor;
}

enum class SkillSource { User, Default, Plugin };

constexpr auto enum_names(SkillSource) {
  return names<SkillSource>(
      {{SkillSource::User, "user"}, {SkillSource::Default, "default"}, {SkillSource::Plugin, "plugin"}});
}

struct Skill {
  std::string id;
  std::string name;  // unique in the library, byte for byte
  std::string description;
  std::string content;
  SkillSource source = SkillSource::User;
  std::optional<std::string> plugin_id;
  std::string updated_at;

  static constexpr auto fields = json::fields("id", &Skill::id,                    //
                                              "name", &Skill::name,                //
                                              "description", &Skill::description,  //
                                              "content", &Skill::content,          //
                                              "source", &Skill::source,            //
                                              "pluginId", &Skill::plugin_id,       //
                                              "updatedAt", &Skill::updated_at);
};

struct SkillDraft {
  std::string name;
  std::string description;
  std::string content;
};

class SkillStore : public StorePart {
 public:
  using StorePart::StorePart;

  // By name.
  Result<std::vector<Skill>> list_skills();
  // Adds a skill of the person's own or, given an id, overwrites one.
  Result<Skill> save_skill(const std::optional<std::string>& id, const SkillDraft& draft);
  // False unless it was a skill of the person's own.
  Result<bool> delete_skill(std::string_view id);
  // All or nothing: when a name is taken, the plugin keeps the skills it had.
  Result<> replace_plugin_skills(std::string_view plugin_id, const std::vector<SkillDraft>& skills);
  // The same, as one step of the caller's transaction.
  Result<> replace_plugin_skills(sql::Executor& transaction, std::string_view plugin_id,
                                 const std::vector<SkillDraft>& skills);

  // Adds the built-in skills that are missing and updates those whose text has changed. A skill of the
  // person or of a plugin that has such a name is left alone.
  Result<> seed_builtin_skills();
  // The "Key Concepts" section of each named built-in skill, by name, for planning prompts. Only the text
  // that ships with the program is trusted there: a skill that is missing or was altered is left out.
  std::map<std::string, std::string> key_concepts(const std::vector<std::string_view>& names);
};

}  // namespace tavix

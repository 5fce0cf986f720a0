/*
 * Registers the commands that list, save, install and remove skills. Those that change the library
 * write to the store first and refresh the shared copy before they answer; a failed write returns
 * early and leaves the copy alone. Listing reads the store itself, not the copy.
 */
#include "skill_state/commands.h"

#include <tavix/base/text.h>

#include "ipc/command_table.h"
#include "skill_import/skill_import.h"
#include "skill_state/skill_state.h"

namespace tavix {

void add_skill_commands(ipc::CommandTable& table, ChatStore& store, SkillState& state,
                        const net::HttpClient& http) {
  // The handlers below capture this by value, because the local is gone by the time they run.
  const auto save = [&](const std::optional<std::string>& id, const SkillDraft& draft) -> Result<Skill> {
    auto skill = TRY(store.skills().save_skill(id, draft));
    state.refresh();
    return skill;
  };

  table.add("chat_skills_list", {}, [&] { return store.skills().list_skills(); });
  table.add("chat_skill_save", {"id", "name", "description", "content"},
            [save](const std::optional<std::string>& id, const std::string& name,
                   const std::string& description, std::string content) -> Result<Skill> {
              // Checked here for a typed skill; an imported one takes its name from the parser
              // instead.
              if (text::is_blank(name)) return fail("skill name is required");
              return save(id, {.name = std::string(text::trim(name)),
                               .description = std::string(text::trim(description)),
                               .content = std::move(content)});
            });
  // A skill fetched from an address is what another program said, and its first answer stays concealed.
  table.answer_as_stored({"chat_skills_list", "chat_skill_save"});
  table.add("chat_skill_install_from_url", {"url"}, [save, &http](const std::string& url) -> Result<Skill> {
    return save(std::nullopt, TRY(import_skill_from_url(http, url)));
  });
  table.add("chat_skill_remove", {"id"}, [&](const std::string& id) -> Result<bool> {
    const bool removed = TRY(store.skills().delete_skill(id));
    // Runs even when there was nothing to delete, which costs only a reading of the list.
    state.refresh();
    return removed;
  });
}

}  // namespace tavix

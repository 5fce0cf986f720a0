/*
 * Registers the commands that list, create, remove and switch routines, all of them kept in the
 * store. Only creation checks and trims its input; the others pass their arguments straight on.
 * The handlers refer to the store, which must outlive the table.
 */
#include <tavix/base/text.h>

#include "chat/commands/commands.h"
#include "chat_store/routines.h"
#include "ipc/command_table.h"

namespace tavix::chat {

void add_routine_commands(ipc::CommandTable& table, ChatStore& store) {
  table.add("chat_routines_list", {}, [&] { return store.routines().list_routines(); });

  table.add("chat_routine_create", {"botId", "name", "prompt", "model", "intervalSeconds"},
            [&](const std::string& bot_id, const std::string& name, const std::string& prompt,
                const std::string& model, std::int32_t interval_seconds) -> Result<Routine> {
              // The model is not checked, so a blank one is accepted and stored as an empty
              // string.
              if (text::is_blank(name) || text::is_blank(prompt)) {
                return fail("routine name and prompt are required");
              }
              // Zero and negative intervals are refused; 1 is the smallest that passes.
              if (interval_seconds < 1) return fail("interval must be at least one second");
              return store.routines().create_routine({.bot_id = bot_id,
                                                      .name = std::string(text::trim(name)),
                                                      .prompt = std::string(text::trim(prompt)),
                                                      .model = std::string(text::trim(model)),
                                                      .interval_seconds = interval_seconds});
            });

  table.add("chat_routine_remove", {"routineId"},
            [&](const std::string& id) { return store.routines().delete_routine(id); });

  table.add("chat_routine_set_enabled", {"routineId", "enabled"}, [&](const std::string& id, bool enabled) {
    return store.routines().set_routine_enabled(id, enabled);
  });
  // These names repeat those given to table.add above, so a renamed command must be changed in
  // both places.
  table.answer_as_stored({"chat_routines_list", "chat_routine_create"});
}

}  // namespace tavix::chat

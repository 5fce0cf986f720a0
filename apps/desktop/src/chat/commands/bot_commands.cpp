#include <algorithm>

#include <tavix/base/text.h>

#include "chat/commands/command_plugs.h"
#include "chat/commands/commands.h"
#include "chat/profile_drafting.h"
#include "chat/running_threads.h"
#include "chat_store/bots.h"
#include "ipc/command_table.h"

namespace tavix::chat {
namespace {

// How long a removal waits for the bot's turns to end once they are cancelled.
constexpr auto turns_end_limit = 5s;

Result<BotSetup> clean_setup(std::string_view role, std::string_view duties, std::string_view boundaries) {
  if (text::is_blank(role)) return fail("agent role is required before the first mission");
  return BotSetup{.role = std::string(text::trim(role)),
                  .duties = std::string(text::trim(duties)),
                  .boundaries = std::string(text::trim(boundaries))};
}

// Of several grants for one path, the first stands.
Result<std::vector<GrantView>> clean_grants(const std::vector<GrantView>& grants) {
  std::vector<GrantView> kept;
  for (const auto& grant : grants) {
    const std::string path(text::trim(grant.path));
    if (!std::filesystem::path(path).is_absolute()) return fail("grant path must be an absolute folder");
    if (grant.access != "ro" && grant.access != "rw") return fail("grant access must be ro or rw");
    if (std::ranges::find(kept, path, &GrantView::path) == kept.end()) kept.push_back({path, grant.access});
  }
  return kept;
}

// Makes bots and their profiles. Both wait for the bot's model, and can do without it.
class Recruiter {
 public:
  Recruiter(ChatStore& store, const ModelConnector& models, MailboxProvisioning& mailboxes)
      : store_(store), models_(models), mailboxes_(mailboxes) {}

  Result<Bot> create_bot(NewBot draft) const {
    draft.profile = resolve_bot_model(store_, models_, draft.model, draft.setup);
    return with_mailbox(TRY(store_.bots().create_bot(std::move(draft))));
  }

  Result<Bot> complete_profile(const std::string& bot_id) const {
    auto bot = TRY(store_.bots().get_bot(bot_id));
    if (bot.professional_profile) return bot;

    auto profile = resolve_bot_model(store_, models_, bot.model, bot.setup);
    if (!profile) {
      // The role may have been edited while the model was being asked.
      const auto setup = TRY(store_.bots().get_bot(bot_id)).setup;
      profile = generate_professional_profile(setup.role, setup.duties, store_.clock().now());
    }
    // Of several calls at once the first write stands, and all of them answer with that.
    TRY(store_.bots().set_professional_profile(bot_id, *profile));
    return with_mailbox(TRY(store_.bots().get_bot(bot_id)));
  }

 private:
  Bot with_mailbox(Bot bot) const {
    mailboxes_.start_mailbox_provisioning(bot);
    return bot;
  }

  ChatStore& store_;
  const ModelConnector& models_;
  MailboxProvisioning& mailboxes_;
};

void add_roster_commands(ipc::CommandTable& table, ChatStore& store, const Recruiter& recruiter,
                         RunningThreads& running) {
  table.add("chat_bots_list", {}, [&store] { return store.bots().list_bots(); });

  table.add("chat_bot_create", {"name", "model", "role", "duties", "boundaries"},
            [recruiter](const std::string& name, const std::string& model, const std::string& role,
                        const std::string& duties, const std::string& boundaries) -> Result<Bot> {
              if (text::is_blank(name)) return fail("bot name is required");
              auto setup = TRY(clean_setup(role, duties, boundaries));
              return recruiter.create_bot({.name = std::string(text::trim(name)),
                                           .model = std::string(text::trim(model)),
                                           .setup = std::move(setup)});
            });

  table.add("chat_bot_create_profile", {"botId"},
            [recruiter](const std::string& bot_id) { return recruiter.complete_profile(bot_id); });

  table.add("chat_bot_remove", {"botId"}, [&store, &running](const std::string& bot_id) -> Result<> {
    auto departure = running.depart({bot_id}, turns_end_limit);
    TRY(store.bots().delete_bot(bot_id));
    departure.removed();
    return {};
  });
  table.answer_as_stored({"chat_bots_list", "chat_bot_create", "chat_bot_create_profile"});
}

void add_configuration_commands(ipc::CommandTable& table, ChatStore& store) {
  table.add("chat_bot_set_setup", {"botId", "role", "duties", "boundaries"},
            [&store](const std::string& bot_id, const std::string& role, const std::string& duties,
                     const std::string& boundaries) -> Result<> {
              return store.bots().set_bot_setup(bot_id, TRY(clean_setup(role, duties, boundaries)));
            });

  table.add("chat_bot_set_instructions", {"botId", "systemPrompt"},
            [&store](const std::string& bot_id, const std::string& prompt) -> Result<Bot> {
              TRY(store.bots().set_system_prompt(bot_id, prompt));
              return store.bots().get_bot(bot_id);
            });

  table.add("chat_bot_grants_set", {"botId", "grants"},
            [&store](const std::string& bot_id, const std::vector<GrantView>& grants) -> Result<BotSandbox> {
              const auto kept = TRY(clean_grants(grants));
              return store.bots().update_bot_sandbox(bot_id,
                                                     [&](BotSandbox& sandbox) { sandbox.grants = kept; });
            });
  table.answer_as_stored({"chat_bot_set_setup", "chat_bot_set_instructions"});
}

}  // namespace

void add_bot_commands(ipc::CommandTable& table, ChatStore& store, const ModelConnector& models,
                      MailboxProvisioning& mailboxes, RunningThreads& running) {
  add_roster_commands(table, store, Recruiter(store, models, mailboxes), running);
  add_configuration_commands(table, store);
}

}  // namespace tavix::chat

/*
 * Stores bots as rows of chat.db, with setup, sandbox and professional profile as JSON text. Whole
 * bots are read through one helper that takes any executor, so the same query serves a plain call
 * and a step inside a transaction. The setters each write a single column and leave the others
 * alone; the sandbox, which holds several settings in one value, is read, changed and written back
 * in one transaction. The last two methods settle which model a bot uses and gather the VM names
 * still in use.
 */
#include "chat_store/bots.h"

#include <set>

#include <tavix/base/text.h>
#include <tavix/sql/database.h>

#include "chat_store/json_column.h"
#include "chat_store/settings.h"

namespace tavix {
namespace {

// The columns stand in the order in which query_bots reads them, so a change here needs the same
// change there. A NULL profile is turned into text, as it is read into a plain string.
const std::string select_bots =
    "SELECT id, name, system_prompt, model, setup, sandbox, coalesce(professional_profile, ''), created_at "
    "FROM bots ";

// `clause` becomes part of the SQL as it stands, so anything variable belongs in `values`, which
// are bound to its question marks in order.
template <typename... Values>
Result<std::vector<Bot>> query_bots(sql::Executor& executor, std::string_view clause,
                                    const Values&... values) {
  std::vector<Bot> bots;
  const auto keep = [&](sql::Row& row) -> Result<> {
    auto& bot = bots.emplace_back();
    std::string setup;
    std::string sandbox;
    std::string profile;
    TRY(row.read(bot.id, bot.name, bot.system_prompt, bot.model, setup, sandbox, profile, bot.created_at));
    bot.setup = json_column<BotSetup>(setup);
    bot.sandbox = json_column<BotSandbox>(sandbox);
    // A profile that is missing or cannot be read leaves the bot without one, rather than failing
    // the list.
    bot.professional_profile = json::read<ProfessionalProfile>(profile).ok();
    return {};
  };
  TRY(executor.for_each_row(select_bots + std::string(clause), keep, values...));
  return bots;
}

Result<Bot> find_bot(sql::Executor& executor, std::string_view id) {
  auto bots = TRY(query_bots(executor, "WHERE id = ?", id));
  if (bots.empty()) return fail("bot not found: {}", id);
  return std::move(bots.front());
}

}  // namespace

BotStore ChatStore::bots() {
  return BotStore(*this);
}

Result<std::vector<Bot>> BotStore::list_bots() {
  return query_bots(database(), "ORDER BY created_at");
}

Result<Bot> BotStore::get_bot(std::string_view id) {
  return find_bot(database(), id);
}

Result<Bot> BotStore::create_bot(NewBot bot) {
  return create_bot(database(), std::move(bot));
}

Result<Bot> BotStore::create_bot(sql::Executor& transaction, NewBot bot) {
  const auto now = store_.clock().now();
  // Must come before the setup is moved into the new record below. The profile and the creation
  // time share one `now`.
  if (!bot.profile) bot.profile = generate_professional_profile(bot.setup.role, bot.setup.duties, now);
  Bot created{.id = new_id(),
              .name = std::move(bot.name),
              .model = std::move(bot.model),
              .setup = std::move(bot.setup),
              .professional_profile = std::move(bot.profile),
              .created_at = stored_time(now)};
  // The system prompt and sandbox are left to the table's defaults; the returned record has those
  // of the struct and is not read back.
  TRY(transaction.execute(
      "INSERT INTO bots (id, name, model, setup, professional_profile, created_at) VALUES (?, ?, ?, ?, ?, ?)",
      created.id, created.name, created.model, json::write(created.setup),
      json::write(created.professional_profile), created.created_at));
  return created;
}

Result<> BotStore::delete_bot(std::string_view id) {
  TRY(database().execute("DELETE FROM bots WHERE id = ?", id));
  return {};
}

Result<> BotStore::set_bot_setup(std::string_view id, const BotSetup& setup) {
  TRY(database().execute("UPDATE bots SET setup = ? WHERE id = ?", json::write(setup), id));
  return {};
}

Result<> BotStore::set_system_prompt(std::string_view id, std::string_view prompt) {
  TRY(database().execute("UPDATE bots SET system_prompt = ? WHERE id = ?", text::trim(prompt), id));
  return {};
}

// The NULL test is part of the UPDATE, so of two callers who both saw no profile, only the first
// writes. The second matches no row and still succeeds.
Result<> BotStore::set_professional_profile(std::string_view id, const ProfessionalProfile& profile) {
  TRY(database().execute(
      "UPDATE bots SET professional_profile = ? WHERE id = ? AND professional_profile IS NULL",
      json::write(profile), id));
  return {};
}

Result<BotSandbox> BotStore::update_bot_sandbox(std::string_view id, FunctionRef<void(BotSandbox&)> change) {
  return database().transaction([&](sql::Transaction& transaction) -> Result<BotSandbox> {
    // Read through the transaction, so that no other write can fall between this read and the
    // update. Unlike the setters, this fails for an unknown id.
    auto sandbox = TRY(find_bot(transaction, id)).sandbox;
    change(sandbox);
    TRY(transaction.execute("UPDATE bots SET sandbox = ? WHERE id = ?", json::write(sandbox), id));
    return sandbox;
  });
}

// A model of spaces alone counts as none. The default is looked up at each call, so a new default
// reaches such bots at once; a default that is unset or blank is a failure.
Result<std::string> BotStore::model_for_bot(const Bot& bot) {
  if (!text::is_blank(bot.model)) return bot.model;
  auto model = TRY(store_.settings().get_setting(setting::model_default)).value_or("");
  if (text::is_blank(model)) return fail("no model configured; set a default model in settings");
  return model;
}

Result<std::vector<std::string>> BotStore::referenced_vm_names() {
  // Both queries see one state of the database; otherwise a name written between them could be
  // missed.
  return database().snapshot([](sql::Transaction& snapshot) -> Result<std::vector<std::string>> {
    const auto of_threads = TRY(snapshot.query<std::string>("SELECT vm_ref FROM threads WHERE vm_ref <> ''"));
    // The set sorts the names and drops repeats: "b", "a", "b" gives "a", "b".
    std::set names(of_threads.begin(), of_threads.end());
    // A name that is not read would make its VM look like an orphan, so only that name must be sound.
    for (const auto& stored : TRY(snapshot.query<std::string>("SELECT sandbox FROM bots"))) {
      // Parsed loosely instead of as a BotSandbox, so a bad "grants" does no harm, while a "vm" of
      // 7 fails the whole call. Text that does not parse is refused below, as it yields no object.
      const auto sandbox = json::parse(stored).value_or(json::Value());
      const auto& vm = sandbox["vm"];
      if (!sandbox.is_object() || !(vm.is_null() || vm.is_string()))
        return fail("the VM names of the bots could not be read");
      if (!vm.string_or().empty()) names.insert(vm.string_or());
    }
    return std::vector(names.begin(), names.end());
  });
}

}  // namespace tavix

/*
 * Reads and writes what ChatGPT connections need in the database: a host id and a running number
 * among the settings, and a provider row for each connection. A row is created without models. The
 * model list is written later, and the same transaction may also make the connection the default,
 * so a failure leaves neither half behind.
 */
#include "chatgpt/connection_rows.h"

#include <tavix/auth_chatgpt/identifiers.h>
#include <tavix/base/text.h>
#include <tavix/base/uuid.h>
#include <tavix/json/record.h>
#include <tavix/sql/database.h>

#include "chat_store/model_connection.h"
#include "chat_store/settings.h"

namespace tavix::chatgpt {
namespace {

constexpr std::string_view host_id_key = "chatgptHostId";

Result<> become_default_if_none(sql::Transaction& transaction, const std::string& connection_id,
                                const std::string& model) {
  if (TRY(transaction.query_one<bool>("SELECT EXISTS (SELECT 1 FROM model_providers WHERE is_default = 1)")))
    return {};
  const auto chosen = TRY(transaction.query_optional<std::string>("SELECT value FROM settings WHERE key = ?",
                                                                  setting::model_default));
  // A model chosen earlier is respected even if no provider is marked as default. A blank value
  // counts as no choice, which is why the insert below has to be able to replace a row.
  if (chosen && !text::is_blank(*chosen)) return {};
  TRY(transaction.execute("INSERT OR REPLACE INTO settings (key, value) VALUES (?, ?)",
                          setting::model_default, model));
  TRY(transaction.execute("UPDATE model_providers SET is_default = 1 WHERE id = ?", connection_id));
  return {};
}

}  // namespace

Result<std::string> stored_host_id(ChatStore& store) {
  if (auto known = TRY(store.settings().get_setting(host_id_key))) return std::move(*known);
  // If another caller saves an id between the first read and this insert, IGNORE keeps that one.
  // Reading again then gives both callers the same id, where returning the new one would hand out
  // an id that was not saved.
  TRY(store.database().execute("INSERT OR IGNORE INTO settings (key, value) VALUES (?, ?)", host_id_key,
                               auth_chatgpt::new_host_id()));
  auto saved = TRY(store.settings().get_setting(host_id_key));
  if (!saved) return fail("ChatGPT host could not be saved");
  return std::move(*saved);
}

Result<std::string> create_chatgpt_connection(ChatStore& store, const std::string& api_base) {
  return store.database().transaction([&](sql::Transaction& transaction) -> Result<std::string> {
    // The first call inserts '1'; the next conflicts and turns it into '2'. As the counter is a
    // setting of its own, deleting a connection does not free its number.
    const auto number = TRY(transaction.query_one<std::string>(
        "INSERT INTO settings (key, value) VALUES ('chatgptConnectionNumber', '1') "
        "ON CONFLICT (key) DO UPDATE SET value = CAST(CAST(settings.value AS INTEGER) + 1 AS TEXT) "
        "RETURNING value"));
    auto id = new_id();
    const auto name = number == "1" ? "ChatGPT" : "ChatGPT " + number;
    TRY(
        transaction.execute("INSERT INTO model_providers (id, name, base_url, auth_kind, created_at) "
                            "VALUES (?, ?, ?, 'chatgpt', ?)",
                            id, name, api_base, store.now()));
    return id;
  });
}

Result<std::vector<std::string>> set_chatgpt_models(ChatStore& store, const std::string& connection_id,
                                                    std::span<const model_openai::ChatGptModel> catalog) {
  std::vector<std::string> models;
  std::map<std::string, std::string> display_names;
  for (const auto& model : catalog) {
    // The connection's id is part of the name, so the same slug on two connections gives two
    // different models.
    models.push_back(fmt::format("{}{}:{}", chatgpt_model_prefix, connection_id, model.slug));
    display_names[models.back()] = model.display_name;
  }
  TRY(store.database().transaction([&](sql::Transaction& transaction) -> Result<> {
    const auto changed = TRY(transaction.execute(
        "UPDATE model_providers SET models = ?, model_names = ? WHERE id = ? AND auth_kind = 'chatgpt'",
        json::write(models), json::write(display_names), connection_id));
    // No row changes when the connection was deleted while its catalog was loading, or when the id
    // belongs to another kind of provider. The error then ends the transaction before a default is
    // chosen.
    if (changed == 0) return fail("the ChatGPT connection is unavailable");
    // An empty catalog is still saved and clears the former list, but it has no first model to
    // become the default.
    if (models.empty()) return {};
    return become_default_if_none(transaction, connection_id, models.front());
  }));
  return models;
}

}  // namespace tavix::chatgpt

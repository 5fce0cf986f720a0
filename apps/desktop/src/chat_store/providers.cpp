#include "chat_store/providers.h"

#include <algorithm>

#include <tavix/base/text.h>
#include <tavix/sql/database.h>

#include "chat_store/json_column.h"
#include "chat_store/secret_cipher.h"
#include "chat_store/settings.h"

namespace tavix {
namespace {

constexpr std::string_view not_found = "provider not found";

const std::string select_providers =
    "SELECT id, name, base_url, auth_kind = 'api_key' AND api_key <> '', models, is_default, auth_kind, "
    "model_names, background_allowed FROM model_providers ";

template <typename... Values>
Result<std::vector<ProviderView>> query_providers(sql::Executor& executor, std::string_view clause,
                                                  const Values&... values) {
  std::vector<ProviderView> providers;
  const auto keep = [&](sql::Row& row) -> Result<> {
    auto& view = providers.emplace_back();
    std::string models;
    std::string model_names;
    bool background_allowed = false;
    TRY(row.read(view.id, view.name, view.base_url, view.has_api_key, models, view.is_default, view.auth_kind,
                 model_names, background_allowed));
    view.models = json_column<decltype(view.models)>(models);
    view.model_names = json_column<decltype(view.model_names)>(model_names);
    if (view.auth_kind == AuthKind::ChatGpt)
      view.chatgpt = ChatGptStatus{.background_allowed = background_allowed};
    return {};
  };
  TRY(executor.for_each_row(select_providers + std::string(clause), keep, values...));
  return providers;
}

Result<ProviderView> find_provider(sql::Executor& executor, std::string_view id) {
  auto providers = TRY(query_providers(executor, "WHERE id = ?", id));
  if (providers.empty()) return fail(not_found);
  return std::move(providers.front());
}

bool serves(const ProviderView& provider, std::string_view model) {
  return std::ranges::find(provider.models, model) != provider.models.end();
}

// The key stays as typed: when editing, an empty one and a blank one mean different things.
Result<ProviderDraft> cleaned(const ProviderDraft& typed) {
  auto draft = typed;
  draft.name = text::trim(typed.name);
  if (draft.name.empty()) return fail("provider name is required");
  draft.base_url = TRY(clean_base_url(typed.base_url));
  draft.models.clear();
  for (const auto& model : typed.models) {
    if (!text::is_blank(model)) draft.models.emplace_back(text::trim(model));
  }
  return draft;
}

// A plain model name may stay with any API-key connection: the one that lists it serves it.
bool suits_as_default(const ProviderView& provider, std::string_view model) {
  return provider.auth_kind == AuthKind::ChatGpt ? serves(provider, model)
                                                 : !model.starts_with(chatgpt_model_prefix);
}

}  // namespace

Result<std::string> clean_base_url(std::string_view typed) {
  const auto url = text::trim_end(text::trim(typed), "/");
  if (!url.starts_with("http://") && !url.starts_with("https://")) {
    return fail("base URL must start with http:// or https://");
  }
  return std::string(url);
}

ProviderStore ChatStore::providers() {
  return ProviderStore(*this);
}

Result<std::vector<ProviderView>> ProviderStore::list_providers() {
  return query_providers(database(), "ORDER BY is_default DESC, created_at");
}

Result<ProviderView> ProviderStore::get_provider(std::string_view id) {
  return find_provider(database(), id);
}

Result<ApiKeyConnection> ProviderStore::provider_credentials(std::string_view id) {
  const auto row = TRY(database().query_optional<std::tuple<AuthKind, std::string, std::string>>(
      "SELECT auth_kind, base_url, api_key FROM model_providers WHERE id = ?", id));
  if (!row) return fail(not_found);
  const auto& [kind, base_url, stored_key] = *row;
  if (kind != AuthKind::ApiKey) return fail("ChatGPT credentials cannot be used as an API key connection");
  auto api_key = TRY(store_.secrets().reveal(stored_key));
  return ApiKeyConnection{.base_url = base_url, .api_key = std::move(api_key)};
}

Result<ProviderView> ProviderStore::get_chatgpt_provider(std::string_view id) {
  auto provider = TRY(get_provider(id));
  if (provider.auth_kind != AuthKind::ChatGpt) return fail("this connection does not use ChatGPT sign-in");
  return provider;
}

Result<> ProviderStore::set_background_allowed(std::string_view id, bool allowed) {
  TRY(get_chatgpt_provider(id));
  TRY(database().execute("UPDATE model_providers SET background_allowed = ? WHERE id = ?", allowed, id));
  return {};
}

Result<ProviderView> ProviderStore::save_provider(const ProviderDraft& draft) {
  const auto clean = TRY(cleaned(draft));
  const auto id = TRY(text::is_blank(clean.id) ? insert_provider(clean) : update_provider(clean));
  return get_provider(id);
}

Result<std::string> ProviderStore::insert_provider(const ProviderDraft& draft) {
  const auto stored_key = TRY(store_.secrets().protect(text::trim(draft.api_key)));
  store_.label_secret(text::trim(draft.api_key), ChatStore::provider_key_label(draft.name));
  return database().transaction([&](sql::Transaction& transaction) -> Result<std::string> {
    auto id = new_id();
    const bool is_default = TRY(transaction.query_one<bool>(
        "INSERT INTO model_providers (id, name, base_url, api_key, models, created_at, is_default) "
        "VALUES (?, ?, ?, ?, ?, ?, NOT EXISTS (SELECT 1 FROM model_providers WHERE is_default = 1)) "
        "RETURNING is_default",
        id, draft.name, draft.base_url, stored_key, json::write(draft.models), store_.now()));
    if (draft.fill_default_model && is_default && !draft.models.empty()) {
      TRY(transaction.execute(
          "INSERT INTO settings (key, value) VALUES (?, ?) "
          "ON CONFLICT (key) DO UPDATE SET value = excluded.value WHERE trim(settings.value) = ''",
          setting::model_default, draft.models.front()));
    }
    return id;
  });
}

Result<std::string> ProviderStore::update_provider(const ProviderDraft& draft) {
  if (TRY(get_provider(draft.id)).auth_kind != AuthKind::ApiKey) {
    return fail("ChatGPT connections are managed through sign-in");
  }
  std::optional<std::string> new_key;
  if (!draft.api_key.empty()) new_key = TRY(store_.secrets().protect(text::trim(draft.api_key)));
  if (new_key) store_.label_secret(text::trim(draft.api_key), ChatStore::provider_key_label(draft.name));
  TRY(
      database().execute("UPDATE model_providers SET name = ?, base_url = ?, api_key = coalesce(?, api_key), "
                         "models = ? WHERE id = ?",
                         draft.name, draft.base_url, new_key, json::write(draft.models), draft.id));
  return draft.id;
}

Result<> ProviderStore::set_provider_models(std::string_view id, const std::vector<std::string>& models) {
  const auto changed =
      TRY(database().execute("UPDATE model_providers SET models = ? WHERE id = ?", json::write(models), id));
  if (changed == 0) return fail(not_found);
  return {};
}

Result<> ProviderStore::set_default_provider(std::string_view id) {
  return database().transaction([&](sql::Transaction& transaction) -> Result<> {
    const auto provider = TRY(find_provider(transaction, id));
    if (provider.auth_kind == AuthKind::ChatGpt && provider.models.empty()) {
      return fail("connect ChatGPT and refresh its models first");
    }
    TRY(transaction.execute("UPDATE model_providers SET is_default = (id = ?)", id));

    const auto model = TRY(transaction.query_optional<std::string>("SELECT value FROM settings WHERE key = ?",
                                                                   setting::model_default));
    if (suits_as_default(provider, model.value_or(""))) return {};
    TRY(transaction.execute("INSERT OR REPLACE INTO settings (key, value) VALUES (?, ?)",
                            setting::model_default, provider.models.empty() ? "" : provider.models.front()));
    return {};
  });
}

Result<> ProviderStore::remove_provider(std::string_view id) {
  return database().transaction([&](sql::Transaction& transaction) -> Result<> {
    const auto was_default = TRY(transaction.query_optional<bool>(
        "DELETE FROM model_providers WHERE id = ? RETURNING is_default", id));
    if (!was_default.has_value()) return fail(not_found);
    if (*was_default) {
      TRY(
          transaction.execute("UPDATE model_providers SET is_default = 1 "
                              "WHERE id = (SELECT id FROM model_providers ORDER BY created_at LIMIT 1)"));
    }
    return {};
  });
}

Result<ModelConnection> ProviderStore::resolve_model_connection(std::string_view model, bool scheduled) {
  model = text::trim(model);
  if (model.starts_with(chatgpt_model_prefix))
    return ModelConnection(TRY(resolve_chatgpt_model(model, scheduled)));
  return ModelConnection(TRY(resolve_api_model(model)));
}

Result<ChatGptConnection> ProviderStore::resolve_chatgpt_model(std::string_view model, bool scheduled) {
  const auto parts = text::split_once(model.substr(chatgpt_model_prefix.size()), ":");
  if (!parts || parts->before.empty() || parts->after.empty())
    return fail("select a saved ChatGPT model in Settings");

  const auto found =
      TRY(query_providers(database(), "WHERE id = ? AND auth_kind = 'chatgpt'", parts->before));
  if (found.empty())
    return fail("the selected ChatGPT connection is unavailable; select a connection in Settings");
  const auto& provider = found.front();
  if (!serves(provider, model))
    return fail("the selected ChatGPT model is unavailable; refresh models in Settings");

  const bool background_allowed = provider.chatgpt->background_allowed;
  if (scheduled && !background_allowed) {
    return fail("allow scheduled ChatGPT plan use for this connection in Settings before running routines");
  }
  return ChatGptConnection{.connection_id = provider.id,
                           .model = std::string(parts->after),
                           .background_allowed = background_allowed};
}

Result<ApiKeyConnection> ProviderStore::resolve_api_model(std::string_view model) {
  auto providers = TRY(list_providers());
  std::erase_if(providers,
                [](const ProviderView& provider) { return provider.auth_kind != AuthKind::ApiKey; });
  auto chosen =
      std::ranges::find_if(providers, [&](const ProviderView& provider) { return serves(provider, model); });
  if (chosen == providers.end()) chosen = std::ranges::find_if(providers, &ProviderView::is_default);
  if (chosen != providers.end()) return provider_credentials(chosen->id);

  auto base_url = TRY(store_.settings().get_setting(setting::legacy_model_base_url)).value_or("");
  if (text::is_blank(base_url)) return fail("no model connection configured; add a provider in Settings");
  auto api_key = TRY(store_.settings().get_setting(setting::legacy_model_api_key)).value_or("");
  return ApiKeyConnection{.base_url = std::move(base_url), .api_key = std::move(api_key)};
}

}  // namespace tavix

/*
 * Registers the commands that list, save, connect, remove and refresh model providers. ChatGPT
 * providers are handled through their account in ChatGptConnections, while the others go through
 * ModelConnector with the address and key kept in the store. TRY ends a handler at the first
 * failure, so the order of steps decides what is already stored by then. The handlers hold the
 * store, the connector and the connections by reference, so all three must outlive the command
 * table.
 */
#include <algorithm>

#include <tavix/base/text.h>

#include "chat/commands/command_plugs.h"
#include "chat/commands/commands.h"
#include "chat/model_connector.h"
#include "chat_store/providers.h"
#include "ipc/command_table.h"

namespace tavix::chat {
namespace {

using Models = std::vector<std::string>;

// An account that cannot be read shows as signed out, so a locked keyring hides no connection.
Result<std::vector<ProviderView>> list_providers(ChatStore& store, ChatGptConnections& chatgpt) {
  auto providers = TRY(store.providers().list_providers());
  for (auto& provider : providers) {
    if (!provider.chatgpt) continue;
    // A failed status and a missing account both end up as nullopt, and the provider then keeps
    // the values that the store gave it.
    const auto account = chatgpt.chatgpt_account_status(provider.id).value_or(std::nullopt);
    if (!account) continue;
    provider.chatgpt->signed_in = account->signed_in;
    provider.chatgpt->plan_authorized = account->plan_authorized;
    provider.chatgpt->email = account->email;
  }
  return providers;
}

Result<ProviderView> connect_provider(ChatStore& store, const ModelConnector& models, ProviderDraft draft) {
  // Trimmed before the check, so that a key of spaces alone is refused and "  abc " is sent and
  // saved as "abc".
  draft.api_key = std::string(text::trim(draft.api_key));
  if (draft.api_key.empty()) return fail("Enter an API key.");
  // Before the key is sent, or it could go to an address that was never meant as one.
  draft.base_url = TRY(clean_base_url(draft.base_url));

  // Nothing is stored yet, so an address or key that does not work leaves no provider behind.
  draft.models = TRY(models.load_provider_models({.base_url = draft.base_url, .api_key = draft.api_key}));
  // all_of is true for an empty list too, so this refuses both no models and only blank names;
  // {"", "a"} passes.
  if (std::ranges::all_of(draft.models, text::is_blank)) return fail("This provider returned no models.");
  draft.fill_default_model = true;
  return store.providers().save_provider(draft);
}

// The connection stays until its tokens are known to be revoked, so that the person learns if they are not.
Result<> sign_out_for_good(ChatGptConnections& chatgpt, const std::string& id) {
  using enum ChatGptConnections::SignOut;
  if (!TRY(chatgpt.disconnect_chatgpt(id, KeepConnection))) {
    return fail(
        "ChatGPT was disconnected locally, but remote revocation could not be confirmed. Check Manage usage, "
        "then remove the connection again.");
  }
  // Only a failure matters here; the bool is dropped, since the call above has already confirmed
  // the revocation.
  TRY(chatgpt.disconnect_chatgpt(id, RemoveConnection));
  return {};
}

// Signing out comes first: if it fails, the provider is still in the store and the removal can be
// tried again.
Result<> remove_provider(ChatStore& store, ChatGptConnections& chatgpt, const std::string& id) {
  if (TRY(store.providers().get_provider(id)).auth_kind == AuthKind::ChatGpt) {
    TRY(sign_out_for_good(chatgpt, id));
  }
  return store.providers().remove_provider(id);
}

Result<Models> refresh_models(ChatStore& store, const ModelConnector& models, ChatGptConnections& chatgpt,
                              const std::string& id) {
  if (TRY(store.providers().get_provider(id)).auth_kind == AuthKind::ChatGpt) {
    return chatgpt.refresh_chatgpt_models(id);
  }
  const auto connection = TRY(store.providers().provider_credentials(id));
  auto listed = TRY(models.load_provider_models(connection));
  // Written only after the provider has answered, so a failed request leaves the earlier list in
  // place.
  TRY(store.providers().set_provider_models(id, listed));
  return listed;
}

}  // namespace

void add_provider_commands(ipc::CommandTable& table, ChatStore& store, const ModelConnector& models,
                           ChatGptConnections& chatgpt) {
  table.add("chat_providers_list", {}, [&] { return list_providers(store, chatgpt); });

  // Hands the draft to the store without asking the provider for its models, which
  // connect_provider does.
  table.add("chat_provider_save", {"id", "name", "baseUrl", "apiKey", "models"},
            [&](const std::string& id, const std::string& name, const std::string& base_url,
                const std::string& api_key, const Models& served) {
              return store.providers().save_provider(
                  {.id = id, .name = name, .base_url = base_url, .api_key = api_key, .models = served});
            });

  table.add("chat_provider_connect", {"name", "baseUrl", "apiKey"},
            [&](const std::string& name, const std::string& base_url, const std::string& api_key) {
              return connect_provider(store, models,
                                      {.name = name, .base_url = base_url, .api_key = api_key});
            });

  table.add("chat_provider_remove", {"id"},
            [&](const std::string& id) { return remove_provider(store, chatgpt, id); });

  table.add("chat_provider_set_default", {"id"},
            [&](const std::string& id) { return store.providers().set_default_provider(id); });

  table.add("chat_provider_models_refresh", {"id"},
            [&](const std::string& id) { return refresh_models(store, models, chatgpt, id); });
}

}  // namespace tavix::chat

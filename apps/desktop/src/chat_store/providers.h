#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tavix/json/record.h>

#include "chat_store/chat_store.h"
#include "chat_store/model_connection.h"

namespace tavix {

enum class AuthKind { ApiKey, ChatGpt };

constexpr auto enum_names(AuthKind) {
  return names<AuthKind>({{AuthKind::ApiKey, "api_key"}, {AuthKind::ChatGpt, "chatgpt"}});
}

// The store knows only `background_allowed`; the rest is filled in from the signed-in account.
struct ChatGptStatus {
  bool signed_in = false;
  bool plan_authorized = false;
  std::optional<std::string> email;
  bool background_allowed = false;

  static constexpr auto fields = json::fields("signedIn", &ChatGptStatus::signed_in,              //
                                              "planAuthorized", &ChatGptStatus::plan_authorized,  //
                                              "email", &ChatGptStatus::email,                     //
                                              "backgroundAllowed", &ChatGptStatus::background_allowed);
};

// A model connection without its key, and so safe to send to the window.
struct ProviderView {
  std::string id;
  std::string name;
  std::string base_url;
  bool has_api_key = false;
  std::vector<std::string> models;
  bool is_default = false;
  AuthKind auth_kind = AuthKind::ApiKey;
  std::map<std::string, std::string> model_names;
  std::optional<ChatGptStatus> chatgpt;

  static constexpr auto fields = json::fields("id", &ProviderView::id,                   //
                                              "name", &ProviderView::name,               //
                                              "baseUrl", &ProviderView::base_url,        //
                                              "hasApiKey", &ProviderView::has_api_key,   //
                                              "models", &ProviderView::models,           //
                                              "isDefault", &ProviderView::is_default,    //
                                              "authKind", &ProviderView::auth_kind,      //
                                              "modelNames", &ProviderView::model_names,  //
                                              "chatgpt", &ProviderView::chatgpt);
};

// An API-key connection as the person typed it.
struct ProviderDraft {
  std::string id;  // blank for a new connection
  std::string name;
  std::string base_url;
  std::string api_key;  // when editing, empty keeps the stored key and blanks clear it
  std::vector<std::string> models;
  // If this becomes the default connection and no default model is set, its first model becomes that.
  bool fill_default_model = false;
};

// The URL as it is stored. Fails unless it says that it is http or https.
Result<std::string> clean_base_url(std::string_view typed);

class ProviderStore : public StorePart {
 public:
  using StorePart::StorePart;

  // The default connection first, then the oldest.
  Result<std::vector<ProviderView>> list_providers();
  // Each fails for an unknown id, and the last three for a connection of the other kind.
  Result<ProviderView> get_provider(std::string_view id);
  Result<ApiKeyConnection> provider_credentials(std::string_view id);
  Result<ProviderView> get_chatgpt_provider(std::string_view id);
  Result<> set_background_allowed(std::string_view id, bool allowed);

  // A new connection becomes the default when no other is.
  Result<ProviderView> save_provider(const ProviderDraft& draft);

  // Each of these fails for an unknown id.
  Result<> set_provider_models(std::string_view id, const std::vector<std::string>& models);
  // Also replaces a default model that belongs to another ChatGPT connection, or to another kind.
  Result<> set_default_provider(std::string_view id);
  // If it was the default, the oldest of the others takes its place.
  Result<> remove_provider(std::string_view id);

  // The connection that serves `model`. `scheduled` is for work that no person started, which a ChatGPT
  // connection must have been allowed to do.
  Result<ModelConnection> resolve_model_connection(std::string_view model, bool scheduled);

 private:
  Result<std::string> insert_provider(const ProviderDraft& draft);
  Result<std::string> update_provider(const ProviderDraft& draft);
  Result<ChatGptConnection> resolve_chatgpt_model(std::string_view model, bool scheduled);
  Result<ApiKeyConnection> resolve_api_model(std::string_view model);
};

}  // namespace tavix

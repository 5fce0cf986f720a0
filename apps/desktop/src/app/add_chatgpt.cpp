/*
 * Builds the ChatGPT sign-in and offers it to chat turns and to the provider commands through one
 * adapter. A turn first asks for an authorization for its connection, then opens model clients
 * from it. The vault and the chat store call each other, so that stored sign-ins and the other
 * stored secrets become known together. The session, the models and the connections share the
 * store.
 */
#include "app/features.h"
#include "assembly/assembly.h"
#include "chat/commands/command_plugs.h"
#include "chat/turn_plugs.h"
#include "chat_store/providers.h"
#include "chatgpt/commands.h"
#include "chatgpt/connections.h"
#include "chatgpt/credential_vault.h"

namespace tavix::app {
namespace {

// Keeps the auth of one connection, so that a turn can open clients without naming the connection
// again. It refers to the models and must not outlive them.
class Authorization final : public chat::ChatGptAuthorization {
 public:
  Authorization(chatgpt::ChatGptModels& models, chatgpt::ChatGptConnectionAuth auth)
      : models_(models), auth_(std::move(auth)) {}

  Result<std::unique_ptr<core::ModelClient>> open_client(const chat::ModelUse& use) override {
    using enum chatgpt::Purpose;
    // The auth is passed and not moved, so open_client can be called more than once. A scheduled
    // use is marked as Scheduled and every other as Interactive; the cancel and abort of the use
    // go along with the client.
    return models_.open_client(auth_, use.scheduled ? Scheduled : Interactive, use.cancel, use.abort);
  }

 private:
  chatgpt::ChatGptModels& models_;
  chatgpt::ChatGptConnectionAuth auth_;
};

// The account, as turns and the provider commands ask for it.
class ChatGptPlug final : public chat::ChatGptSignIn, public chat::ChatGptConnections {
 public:
  ChatGptPlug(chatgpt::ChatGptSession& session, chatgpt::ChatGptModels& models,
              chatgpt::Connections& connections)
      : session_(session), models_(models), connections_(connections) {}

  // A connection whose auth cannot be had fails here, before any client is opened. On success the
  // auth moves into an object that the caller shares.
  Result<std::shared_ptr<chat::ChatGptAuthorization>> authorize(
      const ChatGptConnection& connection) override {
    auto auth = TRY(models_.connection_auth(connection.connection_id));
    return std::make_shared<Authorization>(models_, std::move(auth));
  }

  Result<std::optional<chat::ChatGptAccount>> chatgpt_account_status(
      const std::string& connection_id) override {
    // There are three outcomes: an error if the status cannot be read, nullopt if there is no
    // account, and otherwise the account. One with signed_in false is still returned as an
    // account, so callers must check the flag too.
    const auto account = TRY(session_.account_status(connection_id));
    if (!account) return std::nullopt;
    return chat::ChatGptAccount{.signed_in = account->signed_in,
                                .plan_authorized = account->plan_authorized,
                                .email = account->email};
  }

  Result<bool> disconnect_chatgpt(const std::string& connection_id, SignOut how) override {
    using enum chatgpt::Disconnect;
    // Only RemoveConnection removes the connection; any other value of how keeps it.
    return connections_.disconnect(connection_id,
                                   how == SignOut::RemoveConnection ? RemoveConnection : KeepConnection);
  }

  Result<std::vector<std::string>> refresh_chatgpt_models(const std::string& connection_id) override {
    return models_.refresh_models(connection_id);
  }

 private:
  chatgpt::ChatGptSession& session_;
  chatgpt::ChatGptModels& models_;
  chatgpt::Connections& connections_;
};

// Every connection's sign-in is learned with the other stored secrets, whichever of them is read first.
chatgpt::CredentialVault& add_vault(Assembly& assembly, ChatStore& store) {
  // Both callbacks below hold references and run after this function has returned, so the vault
  // and the store must live as long as each other.
  auto& vault = assembly.make<chatgpt::CredentialVault>(*assembly.credentials, assembly.secrets.get());
  vault.learn_stored_with([&store] { store.learn_every_stored_secret(); });
  store.learn_also([&vault, &store] {
    const auto providers = store.providers().list_providers();
    // The result tells the store whether every sign-in could be asked for. Without the list of
    // providers none was, so it is false.
    if (!providers) return false;
    bool read = true;
    for (const auto& provider : *providers) {
      // Loading teaches the filter the tokens, and never asks to unlock the keyring; a sign-in that is
      // damaged is not known, and says so when used, and one that the keyring did not give is tried again.
      if (provider.auth_kind != AuthKind::ChatGpt) continue;
      // The loop goes on after a failure. With three ChatGPT connections of which the second is
      // Unavailable, the third is still loaded and the result is false; if the second is damaged
      // instead, the result stays true.
      const auto loaded = vault.load_without_prompt(provider.id);
      if (!loaded && loaded.error().kind() == auth_chatgpt::VaultFailure::Unavailable) read = false;
    }
    return read;
  });
  return vault;
}

}  // namespace

ChatGptParts add_chatgpt(Assembly& assembly, ChatStore& store) {
  using namespace chatgpt;
  const auto& deployment = assembly.deployment;
  // The vault is made while these arguments are filled in, so the store and the vault are already
  // linked when the session is built.
  auto& session = assembly.make<ChatGptSession>(
      store, auth_chatgpt::AuthEnvironment{.http = assembly.http,
                                           .clock = assembly.clock,
                                           .vault = add_vault(assembly, store),
                                           .stopping = assembly.workers.stopping(),
                                           .issuer = deployment.chatgpt_issuer,
                                           .api_base = deployment.openai_api_base});
  // The models and the connections are given the same state, so what one of them notes there the
  // other sees.
  auto& state = assembly.make<ChatGptState>();
  auto& models = assembly.make<ChatGptModels>(store, session, state, deployment.chatgpt_usage_page);
  auto& connections =
      assembly.make<Connections>(ConnectionServices{.store = store,
                                                    .session = session,
                                                    .state = state,
                                                    .attempts = assembly.make<SignInAttempts>(assembly.clock),
                                                    .models = models,
                                                    .opener = assembly.desktop.opener,
                                                    .window = assembly.desktop.window,
                                                    .workers = assembly.workers});
  add_chatgpt_commands(assembly.commands, connections, assembly.desktop.opener,
                       deployment.chatgpt_usage_page);

  // One plug is returned under both interfaces: turns see only sign_in, and the provider commands
  // only connections.
  auto& plug = assembly.make<ChatGptPlug>(session, models, connections);
  return {.sign_in = plug, .connections = plug};
}

}  // namespace tavix::app

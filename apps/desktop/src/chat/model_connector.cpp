/*
 * Opens model clients in two steps: a connection is first authorized, then matched by kind to a
 * client, which is wrapped so that known secrets are concealed. One-off questions run through the
 * same two steps under a deadline. Cancellation reaches the network through the stop token handed
 * to the transport or to the authorization.
 */
#include "chat/model_connector.h"

#include <tavix/base/scope_exit.h>
#include <tavix/base/wait.h>
#include <tavix/core/concealing_model.h>
#include <tavix/model_openai/compatible_client.h>

namespace tavix::chat {
std::string requested_model(const ModelConnection& connection, std::string_view chosen_model) {
  const auto* const chatgpt = std::get_if<ChatGptConnection>(&connection);
  return chatgpt ? chatgpt->model : std::string(chosen_model);
}

// An API key passes through with a null authorization, since its client takes the key from the
// connection itself.
Result<AuthorizedConnection> ModelConnector::authorize(ModelConnection connection) const {
  AuthorizedConnection authorized{.connection = std::move(connection)};
  if (const auto* const chatgpt = std::get_if<ChatGptConnection>(&authorized.connection)) {
    authorized.authorization = TRY(plugs_.chatgpt.authorize(*chatgpt));
  }
  return authorized;
}

Result<std::unique_ptr<core::ModelClient>> ModelConnector::open_model_client(
    const AuthorizedConnection& authorized, const ModelUse& use) const {
  return std::make_unique<core::ConcealingModelClient>(TRY(open_plain_client(authorized, use)), secrets_);
}

model_openai::Transport ModelConnector::transport(std::stop_token stopping) const {
  model_openai::Transport transport{http_, clock_, std::move(stopping)};
  transport.secrets = &secrets_;
  return transport;
}

Result<std::unique_ptr<core::ModelClient>> ModelConnector::open_plain_client(
    const AuthorizedConnection& authorized, const ModelUse& use) const {
  if (const auto* const provider = std::get_if<ApiKeyConnection>(&authorized.connection)) {
    return std::make_unique<model_openai::CompatibleClient>(transport(use.abort), provider->base_url,
                                                            provider->api_key);
  }
  // std::get throws on another kind, so this line relies on the API key branch above having
  // returned. A scheduled use without consent is refused before the missing sign-in is looked at.
  if (use.scheduled && !std::get<ChatGptConnection>(authorized.connection).background_allowed) {
    return fail("Scheduled ChatGPT plan use is not enabled.");
  }
  if (!authorized.authorization) return fail(sign_in_unavailable);
  return authorized.authorization->open_client(use);
}

Result<core::ModelResponse> ModelConnector::ask_once(const ModelConnection& connection,
                                                     const core::ModelRequest& request, Duration limit,
                                                     std::string_view too_late) const {
  // Shared, because the posted timer can still be running after this call has returned. Linking it
  // to the workers' stop makes a shutdown end the call as well.
  const auto over = std::make_shared<LinkedStop>(workers_.stopping());
  workers_.post([&clock = clock_, limit, over] {
    clock.sleep_for(limit, over->token());
    over->request_stop();
  });
  // Wakes the timer on every way out. With a limit of 15 s and a reply after 2 s, the worker would
  // otherwise sleep another 13 s.
  const ScopeExit end_timer([&] { over->request_stop(); });

  const auto authorized = TRY(authorize(connection));
  const auto client = TRY(open_model_client(authorized, {.abort = over->token()}));
  auto reply = client->complete_detached(request);
  // Only a failure is reported as late: a reply that did arrive is returned even if the limit has
  // just passed. A failure during shutdown also gets this text.
  if (!reply && over->token().stop_requested()) return fail(too_late);
  return TRY(std::move(reply));
}

Result<std::vector<std::string>> ModelConnector::load_provider_models(
    const ApiKeyConnection& provider) const {
  return model_openai::CompatibleClient(transport(workers_.stopping()), provider.base_url, provider.api_key)
      .list_models();
}

}  // namespace tavix::chat

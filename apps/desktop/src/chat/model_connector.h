#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <tavix/base/known_secrets.h>
#include <tavix/base/workers.h>
#include <tavix/core/model_client.h>

#include "chat/turn_plugs.h"

namespace tavix::net {
class HttpClient;
}

namespace tavix::model_openai {
struct Transport;
}

namespace tavix::chat {

struct AuthorizedConnection {
  ModelConnection connection;
  // Null for an API key.
  std::shared_ptr<ChatGptAuthorization> authorization;
};

// The name by which the connection's provider knows the model that the person chose.
std::string requested_model(const ModelConnection& connection, std::string_view chosen_model);

// Turns a saved connection, of either kind, into a model client. Safe on any thread.
class ModelConnector {
 public:
  // No client that it opens answers with a secret that `secrets` knows.
  ModelConnector(const net::HttpClient& http, Clock& clock, Workers& workers, const TurnPlugs& plugs,
                 const KnownSecrets& secrets)
      : http_(http), clock_(clock), workers_(workers), plugs_(plugs), secrets_(secrets) {}

  // For a ChatGPT connection this reads its account from the keyring.
  Result<AuthorizedConnection> authorize(ModelConnection connection) const;
  // Sends nothing yet.
  Result<std::unique_ptr<core::ModelClient>> open_model_client(const AuthorizedConnection& authorized,
                                                               const ModelUse& use) const;

  // One call for a person who is waiting: it is not repeated, and it fails with `too_late` after `limit`.
  Result<core::ModelResponse> ask_once(const ModelConnection& connection, const core::ModelRequest& request,
                                       Duration limit,
                                       std::string_view too_late = "The model did not answer in time.") const;

  Result<std::vector<std::string>> load_provider_models(const ApiKeyConnection& provider) const;

 private:
  Result<std::unique_ptr<core::ModelClient>> open_plain_client(const AuthorizedConnection& authorized,
                                                               const ModelUse& use) const;
  model_openai::Transport transport(std::stop_token stopping) const;

  const net::HttpClient& http_;
  Clock& clock_;
  Workers& workers_;
  const TurnPlugs& plugs_;
  const KnownSecrets& secrets_;
};

}  // namespace tavix::chat

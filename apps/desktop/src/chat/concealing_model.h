#pragma once

#include <memory>

#include <tavix/base/known_secrets.h>
#include <tavix/core/model_client.h>

namespace tavix::chat {

// A model client whose replies, streamed text and failures hold no secret that the program knows: a provider
// may repeat the key that it was sent, or anything else that it learned. Streamed text that may be the
// beginning of a secret waits for the next fragment. For one thread at a time, as the client it wraps.
class ConcealingModelClient final : public core::ModelClient {
 public:
  ConcealingModelClient(std::unique_ptr<core::ModelClient> client, const KnownSecrets& secrets)
      : client_(std::move(client)), secrets_(secrets) {}

  Result<core::ModelResponse, core::ModelError> complete(const core::ModelRequest& request) override;
  Result<core::ModelResponse, core::ModelError> complete_detached(const core::ModelRequest& request) override;
  Result<core::ModelResponse, core::ModelError> complete_streaming(const core::ModelRequest& request,
                                                                   core::TextCallback on_text) override;

 private:
  Result<core::ModelResponse, core::ModelError> concealed(
      Result<core::ModelResponse, core::ModelError> reply) const;

  const std::unique_ptr<core::ModelClient> client_;
  const KnownSecrets& secrets_;
};

}  // namespace tavix::chat

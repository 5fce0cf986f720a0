#pragma once

#include <memory>

#include <tavix/base/known_secrets.h>
#include <tavix/core/model_client.h>

namespace tavix::core {

// The call with no secret that `secrets` knows in its id, its name or its arguments.
ToolCall concealed_call(const KnownSecrets& secrets, ToolCall call);
// The secrets that a call holds, one for each, with their labels (`KnownSecrets::label`).
std::vector<HiddenValue> hidden_in_call(const KnownSecrets& secrets, const ToolCall& call);
// What a person who approves a call is told of the values that it sends as they are, by their labels or their
// stand-ins' names: empty for none. Never a value itself.
std::string sent_hidden_notice(const std::vector<HiddenValue>& hidden);

// A model client whose replies, streamed text and failures hold no secret that the program knows: a provider
// may repeat the key that it was sent, or anything else that it learned. Each request first makes the kept
// secrets known (`KnownSecrets::learn_kept`), so that none of them is unknown when a tool answers either.
// Streamed text that may be the beginning of a secret waits for the next fragment. The tool calls of a reply
// are left as the model wrote them, since they are carried out; `shown_call` gives the concealed copy of one.
// For one thread at a time, as the client it wraps.
class ConcealingModelClient final : public ModelClient {
 public:
  ConcealingModelClient(std::unique_ptr<ModelClient> client, const KnownSecrets& secrets)
      : client_(std::move(client)), secrets_(secrets) {}

  Result<ModelResponse, ModelError> complete(const ModelRequest& request) override;
  Result<ModelResponse, ModelError> complete_detached(const ModelRequest& request) override;
  Result<ModelResponse, ModelError> complete_streaming(const ModelRequest& request,
                                                       TextCallback on_text) override;
  ToolCall shown_call(ToolCall call) const override { return concealed_call(secrets_, std::move(call)); }
  std::vector<HiddenValue> hidden_in(const ToolCall& call) const override {
    return hidden_in_call(secrets_, call);
  }

 private:
  Result<ModelResponse, ModelError> concealed(Result<ModelResponse, ModelError> reply) const;

  const std::unique_ptr<ModelClient> client_;
  const KnownSecrets& secrets_;
};

}  // namespace tavix::core

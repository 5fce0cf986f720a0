#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <tavix/core/model_client.h>
#include <tavix/model_openai/provider.h>
#include <tavix/model_openai/transport.h>

namespace tavix::model_openai {

// The client for every endpoint that speaks OpenAI's Chat Completions, Anthropic's and Gemini's among them.
// It never changes once made, so any number of threads may call it at once.
class CompatibleClient final : public core::ModelClient {
 public:
  // A base URL without a version in its path gets "/v1". One that is no URL fails at the first request.
  CompatibleClient(Transport transport, std::string_view base_url, std::string api_key);

  // From TAVIX_MODEL_API_KEY, which must be set, and TAVIX_MODEL_BASE_URL.
  static Result<CompatibleClient> from_env(Transport transport, std::string_view default_base_url);

  const std::string& base_url() const { return base_url_; }
  ProviderKind kind() const { return kind_; }

  // These two ask an overloaded server again, up to three times.
  Result<core::ModelResponse, core::ModelError> complete(const core::ModelRequest& request) override;
  Result<core::ModelResponse, core::ModelError> complete_streaming(const core::ModelRequest& request,
                                                                   core::TextCallback on_text) override;
  // Sends the request exactly once, and keeps the body of an error reply out of the error.
  Result<core::ModelResponse, core::ModelError> complete_detached(const core::ModelRequest& request) override;

  // The ids of the models that the provider offers, in its order.
  Result<std::vector<std::string>> list_models() const;

 private:
  class Call;

  Transport transport_;
  std::string base_url_;
  std::string api_key_;
  ProviderKind kind_;
};

}  // namespace tavix::model_openai

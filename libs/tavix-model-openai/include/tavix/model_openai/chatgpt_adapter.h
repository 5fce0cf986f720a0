// Lets a ChatGPT sign-in serve as a chat model, through OpenAI's Responses endpoint.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tavix/core/model_client.h>
#include <tavix/model_openai/transport.h>

namespace tavix::model_openai {

class Conversation;

// The bearer tokens of one sign-in. Called on the thread of the model call, with no lock held, so both
// operations may block. An error ends that call unchanged.
class ChatGptTokenSource {
 public:
  virtual ~ChatGptTokenSource() = default;

  virtual Result<std::string, core::ModelError> access_token() = 0;
  // The token to try after the server answered `rejected` with 401. An empty or equal one means there is
  // none.
  virtual Result<std::string, core::ModelError> access_token_after_rejection(std::string_view rejected) = 0;
};

// Both come from the deployment settings, never from a connection or the environment: the token goes
// wherever `api_base` points.
struct ChatGptAddresses {
  std::string api_base;
  std::string usage_page;
};

struct ChatGptModel {
  std::string slug;
  std::string display_name;
  // Absent when the catalog does not say.
  std::optional<std::vector<core::ReasoningEffort>> reasoning_efforts;
};

// Remembers the model's reasoning between the steps of a tool loop, so each turn has an adapter of its own.
// Safe on any thread.
class ChatGptAdapter final : public core::ModelClient {
 public:
  ChatGptAdapter(Transport transport, ChatGptAddresses addresses, std::shared_ptr<ChatGptTokenSource> tokens);
  ChatGptAdapter(ChatGptAdapter&&) noexcept;
  ~ChatGptAdapter() override;

  // These two, like list_models(), send once more with a renewed token after a 401.
  Result<core::ModelResponse, core::ModelError> complete(const core::ModelRequest& request) override;
  Result<core::ModelResponse, core::ModelError> complete_streaming(const core::ModelRequest& request,
                                                                   core::TextCallback on_text) override;
  // Sends the request exactly once.
  Result<core::ModelResponse, core::ModelError> complete_detached(const core::ModelRequest& request) override;

  // The models that the account may choose from, in the catalog's order.
  Result<std::vector<ChatGptModel>, core::ModelError> list_models() const;

 private:
  class Call;

  Transport transport_;
  ChatGptAddresses addresses_;
  std::shared_ptr<ChatGptTokenSource> tokens_;
  std::unique_ptr<Conversation> conversation_;
};

}  // namespace tavix::model_openai

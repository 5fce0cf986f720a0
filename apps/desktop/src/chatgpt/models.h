#pragma once

#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include <tavix/model_openai/chatgpt_adapter.h>

#include "chatgpt/chatgpt_state.h"
#include "chatgpt/session.h"

namespace tavix::chatgpt {

// Says that a connection was signed in, with its plan authorized, at that generation.
struct ChatGptConnectionAuth {
  std::string connection_id;
  Generation generation = 0;
};

// The way to the models of ChatGPT connections. Calls block and are safe on any thread.
class ChatGptModels {
 public:
  ChatGptModels(ChatStore& store, ChatGptSession& session, ChatGptState& state, std::string usage_page)
      : store_(store),
        session_(session),
        state_(state),
        addresses_{session.environment().api_base, std::move(usage_page)} {}

  Result<ChatGptConnectionAuth> connection_auth(const std::string& connection_id);

  // The client ends its call and refuses others once `cancel` is requested, by the caller or by the gate.
  // `abort` only ends the call in progress.
  Result<std::unique_ptr<core::ModelClient>> open_client(const ChatGptConnectionAuth& auth, Purpose purpose,
                                                         std::stop_source cancel, std::stop_token abort);

  // Stores the account's catalog, unless the connection changed while it was fetched.
  Result<std::vector<std::string>> refresh_models(const std::string& connection_id);

 private:
  ChatStore& store_;
  ChatGptSession& session_;
  ChatGptState& state_;
  const model_openai::ChatGptAddresses addresses_;
};

}  // namespace tavix::chatgpt

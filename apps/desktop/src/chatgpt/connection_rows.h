// What ChatGPT connections keep in chat.db. No token is ever among it.
#pragma once

#include <span>
#include <string>
#include <vector>

#include <tavix/model_openai/chatgpt_adapter.h>

#include "chat_store/chat_store.h"

namespace tavix::chatgpt {

// Made at the first call, and never changed.
Result<std::string> stored_host_id(ChatStore& store);

// Gives its id. The connections are numbered, and no number is used twice.
Result<std::string> create_chatgpt_connection(ChatStore& store, const std::string& api_base);

// Gives the names by which the models are chosen. Where nothing is the default yet, the connection and its
// first model become that.
Result<std::vector<std::string>> set_chatgpt_models(ChatStore& store, const std::string& connection_id,
                                                    std::span<const model_openai::ChatGptModel> catalog);

}  // namespace tavix::chatgpt

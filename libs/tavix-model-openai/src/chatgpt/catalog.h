#pragma once

#include <string_view>
#include <vector>

#include <tavix/model_openai/chatgpt_adapter.h>

namespace tavix::model_openai {

// The models that a catalog offers for listing, each once, in its order.
Result<std::vector<ChatGptModel>> parse_chatgpt_catalog(std::string_view body);

}  // namespace tavix::model_openai

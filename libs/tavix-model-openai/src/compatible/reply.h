#pragma once

#include <string_view>

#include <tavix/core/model_client.h>

#include "compatible/dialect.h"

namespace tavix::model_openai {

// Reads a Chat Completions reply that came as one JSON body. Only its first choice counts.
Result<core::ModelResponse> parse_chat_completion(std::string_view body, const Dialect& dialect);

}  // namespace tavix::model_openai

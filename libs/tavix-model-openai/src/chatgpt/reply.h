#pragma once

#include <tavix/core/model_client.h>

#include "chatgpt/tool_names.h"

namespace tavix::model_openai {

// Reads a completed response. Anything unexpected fails it whole, so no tool runs on a doubtful reply.
Result<core::ModelResponse> parse_completed_response(const json::Value& completed,
                                                     const WireNameTable& names);

}  // namespace tavix::model_openai

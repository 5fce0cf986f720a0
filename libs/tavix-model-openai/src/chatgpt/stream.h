#pragma once

#include <tavix/core/model_client.h>

#include "chatgpt/errors.h"
#include "chunks.h"

namespace tavix::model_openai {

// Reads the events of a Responses stream, handing on text as it arrives, and gives the completed response.
Result<json::Value> read_responses_stream(ReadChunk read_chunk, const FailureContext& context,
                                          core::TextCallback on_text);

}  // namespace tavix::model_openai

#pragma once

#include <stop_token>

#include <tavix/core/model_client.h>

#include "chatgpt/errors.h"
#include "chunks.h"

namespace tavix::model_openai {

// Reads the events of a Responses stream, handing on text as it arrives, and gives the completed response.
// A stop ends it before the next line, and so before the next piece of text, as a stop during a read does:
// the rest of a reply may have been read long before it is all handed on.
Result<json::Value> read_responses_stream(ReadChunk read_chunk, const FailureContext& context,
                                          core::TextCallback on_text, std::stop_token stop = {});

}  // namespace tavix::model_openai

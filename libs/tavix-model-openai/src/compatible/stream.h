#pragma once

#include <stop_token>

#include <tavix/core/model_client.h>

#include "chunks.h"
#include "compatible/dialect.h"

namespace tavix::model_openai {

// Reads a streamed Chat Completions reply as far as its finish reason, and hands on each piece of text, on
// the calling thread, as soon as its line has been read. A body without any event is read as a plain
// reply: some servers ignore "stream". A stop ends it at once, before the next piece, with a failure.
Result<core::ModelResponse> read_chat_stream(ReadChunk read_chunk, const Dialect& dialect,
                                             core::TextCallback on_text, std::stop_token stop = {});

}  // namespace tavix::model_openai

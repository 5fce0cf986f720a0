#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <tavix/core/model_client.h>

#include "compatible/dialect.h"

namespace tavix::model_openai {

// "mp3" or "wav", or why the provider cannot take this attachment.
Result<std::string_view> audio_format_for(const core::MediaPart& part, ProviderKind kind);

// What the client decides about a body, beside the caller's request.
struct BodyOptions {
  bool stream = false;
  std::optional<core::ReasoningEffort> reasoning_effort;
};

// The JSON body of one Chat Completions call, or why the request is refused.
Result<std::string> build_chat_request(const core::ModelRequest& request, const Dialect& dialect,
                                       const BodyOptions& options);

}  // namespace tavix::model_openai

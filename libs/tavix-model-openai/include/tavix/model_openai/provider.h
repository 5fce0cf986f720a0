// The kinds of endpoint that speak Chat Completions, and what they accept.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include <tavix/core/model_client.h>

namespace tavix::model_openai {

enum class ProviderKind : std::uint8_t {
  Compatible,  // OpenAI itself and every server that is neither of the others
  Anthropic,
  Gemini,
};

// By the exact scheme, host, port and path; what is no URL is Compatible.
ProviderKind detect_provider_kind(std::string_view url);

// Refuses an attachment that the connection cannot take, so that a turn need not start to find out.
Result<void, core::ModelError> check_media_support(std::string_view base_url,
                                                   std::span<const core::MediaPart> media);

}  // namespace tavix::model_openai

/*
 * Recognises a provider by its URL and uses the result to check attachments without sending a
 * request.
 */
#include <tavix/base/text.h>
#include <tavix/model_openai/provider.h>
#include <tavix/net/url.h>

#include "compatible/request.h"
#include "model_errors.h"

namespace tavix::model_openai {

ProviderKind detect_provider_kind(std::string_view url) {
  const auto parsed = net::Url::parse(url);
  // Another scheme or an explicit port means Compatible, even for a known host. Paths must match
  // exactly too: "/v1/" is not "/v1", so callers strip trailing slashes first.
  if (!parsed || parsed->scheme != "https" || parsed->port) return ProviderKind::Compatible;
  const auto& path = parsed->path;
  if (parsed->host == "api.anthropic.com" && path == "/v1") return ProviderKind::Anthropic;
  if (parsed->host == "generativelanguage.googleapis.com" &&
      (path == "/v1beta" || path == "/v1beta/openai")) {
    return ProviderKind::Gemini;
  }
  return ProviderKind::Compatible;
}

Result<void, core::ModelError> check_media_support(std::string_view base_url,
                                                   std::span<const core::MediaPart> media) {
  const auto kind = detect_provider_kind(text::trim_end(text::trim(base_url), "/"));
  // The first attachment that is refused ends the check with its reason.
  for (const auto& part : media) TRY(audio_format_for(part, kind).map_error(rejected_error));
  return {};
}

}  // namespace tavix::model_openai

/*
 * Tests whether a text is filled in and cuts JSON fences off an answer, returning a view into the
 * caller's text.
 */
#include "announcements/plan/answer_text.h"

#include <tavix/base/text.h>

namespace tavix::announcements {

bool is_filled(std::string_view text, std::size_t max_bytes) {
  return text.size() <= max_bytes && !text::is_blank(text);
}

// Both loops repeat, so doubled fences go too, as does a fence on one side alone.
std::string_view strip_json_fence(std::string_view answer) {
  answer = text::trim(answer);
  while (const auto rest = text::strip_prefix(answer, "```json")) answer = *rest;
  while (const auto rest = text::strip_suffix(answer, "```")) answer = *rest;
  return text::trim(answer);
}

}  // namespace tavix::announcements

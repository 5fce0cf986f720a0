// What every check of a model's structured answer needs.
#pragma once

#include <cstddef>
#include <string_view>

namespace tavix::announcements {

// Not blank, and at most `max_bytes` long before any trimming.
bool is_filled(std::string_view text, std::size_t max_bytes);

// The answer without the ```json fence that models like to put around it.
std::string_view strip_json_fence(std::string_view answer);

}  // namespace tavix::announcements

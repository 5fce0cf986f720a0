#pragma once

#include <string>
#include <string_view>

namespace tavix {

// In double quotes and with escapes, for a message.
std::string as_literal(std::string_view text);

}  // namespace tavix

#pragma once

#include <string_view>

namespace tavix::updates {

// A version is three numbers, such as "0.5.25" or "v0.5.25". False when either text is anything else.
bool is_newer_version(std::string_view candidate, std::string_view current);

}  // namespace tavix::updates

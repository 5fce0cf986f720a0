#pragma once

#include <string_view>

namespace tavix::announcements {

// A file of prompts/, by its name without the ending.
std::string_view scheduler_prompt(std::string_view name);

}  // namespace tavix::announcements

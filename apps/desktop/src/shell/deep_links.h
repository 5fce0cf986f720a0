// tvix: links, which the desktop hands to the program as arguments.
#pragma once

#include <span>
#include <string>
#include <vector>

#include <tavix/os/files.h>

namespace tavix::shell {

// Makes `program` the user's handler of the scheme. Blocks.
Result<> register_link_scheme(const os::Path& program);

std::vector<std::string> deep_links_in(std::span<char* const> arguments);

}  // namespace tavix::shell

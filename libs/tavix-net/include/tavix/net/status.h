#pragma once

#include <string>

namespace tavix::net {

// The HTTP status of a failed request, with its standard phrase: "404 Not Found". What the server called it
// is never shown.
std::string describe_failed_status(int status);

}  // namespace tavix::net

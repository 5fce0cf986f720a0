#pragma once

#include <string>
#include <string_view>

namespace tavix::text {

// Text from bytes in the named character set ("ISO-8859-1"). An empty or unknown name means UTF-8.
// What cannot be decoded is replaced, and a byte-order mark is dropped.
std::string decode_charset(std::string_view bytes, std::string_view charset);

}  // namespace tavix::text

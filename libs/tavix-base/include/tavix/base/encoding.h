// Bytes as text. The decoders are strict: no white space, exact padding, no stray bits.
#pragma once

#include <string>
#include <string_view>

#include <tavix/base/result.h>

namespace tavix {

// The standard alphabet, with padding.
std::string encode_base64(std::string_view bytes);
Result<std::string> decode_base64(std::string_view text);

// The URL-safe alphabet, without padding.
std::string encode_base64url(std::string_view bytes);
Result<std::string> decode_base64url(std::string_view text);

// Written in lower case, read in either.
std::string encode_hex(std::string_view bytes);
Result<std::string> decode_hex(std::string_view text);

}  // namespace tavix

// Both sides of one observation. After each has checked the other, three little-endian messages pass:
// the request (window id and code 1, 8 bytes each), the reply (code 1 and process id, 4 bytes each), and
// the acknowledgement (the byte 1).
#pragma once

#include <cstdint>
#include <string_view>

#include <tavix/base/function_ref.h>

#include "skerv/pairing.h"
#include "skerv/peer.h"

namespace tavix::skerv {

// 32 hexadecimal digits.
bool is_session_id(std::string_view text);

// Succeeds when the client acknowledged the reply, even one that names no owner.
Result<> serve_observation(std::string_view session_id, const TrustedImage& client,
                           FunctionRef<std::uint32_t(std::uint64_t window)> owner_of,
                           const std::stop_token& cancel);

// The owner's process id; a reply without one is a failure.
Result<std::uint32_t> skerv_observe_client(std::string_view session_id, std::uint64_t window,
                                           const TrustedImage& server, const std::stop_token& cancel);

}  // namespace tavix::skerv

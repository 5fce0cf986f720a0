#pragma once

#include <cstdint>

namespace tavix::skerv {

// The process that owns a visible top-level X11 window, or 0. The X server says so, not the window's
// own _NET_WM_PID, which any client can set.
std::uint32_t window_owner(std::uint64_t window_id);

}  // namespace tavix::skerv

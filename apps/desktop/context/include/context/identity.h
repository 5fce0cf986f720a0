// Who the program is, and where it keeps what it knows.
#pragma once

#include <string_view>

#include <tavix/os/files.h>

namespace tavix::context {

inline constexpr std::string_view product_name = "tavix";
inline constexpr std::string_view identifier = "com.tavix.desktop";
inline constexpr std::string_view main_program = "tavix-desktop";
inline constexpr std::string_view link_scheme = "tvix";
// Where the window finds the embedded interface.
inline constexpr std::string_view embedded_origin = "tavix://localhost";

std::string_view version();

// $XDG_DATA_HOME/com.tavix.desktop, created when missing and open to the user alone.
Result<os::Path> app_data_dir();

}  // namespace tavix::context

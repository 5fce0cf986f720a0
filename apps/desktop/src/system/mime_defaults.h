// The user's mimeapps.list, where the desktop keeps which program opens each type of file or link. It is the
// user's own file, with their comments and other settings: only the one entry is changed.
#pragma once

#include <string>
#include <string_view>

#include <tavix/os/files.h>

namespace tavix::system {

// The text of the list with `application` the default of `type`, in the group [Default Applications]
// (added if missing); every other line stays as it was.
std::string with_default_application(std::string_view list, std::string_view type,
                                     std::string_view application);

// Changes the file so, in one step that leaves it whole, keeping its mode; a new one gets the usual 0644. A
// list that is a link is changed where it lies, and a link to nothing is left alone. Blocks.
Result<> set_default_application(const os::Path& list, std::string_view type, std::string_view application);

}  // namespace tavix::system

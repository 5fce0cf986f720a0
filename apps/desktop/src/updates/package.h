#pragma once

#include <string_view>

#include <tavix/os/files.h>

namespace tavix::updates {

// Puts the files of the package's tavix/bin folder into `program_folder`: all of them, or after a failure
// none. The main program is replaced last, so an installation that a crash cut short is simply done again.
// The package is a tar.gz archive that has been verified.
Result<> install_package(std::string_view package, const os::Path& program_folder);

}  // namespace tavix::updates

// Desktop entries: how a Linux desktop is told to start a program.
#pragma once

#include <string>

#include <tavix/os/files.h>

namespace tavix::system {

// The entry that starts `program` at login.
std::string autostart_entry(const os::Path& program);
// The entry, shown in no menu, that hands the program its links.
std::string link_handler_entry(const os::Path& program);

// Creates the folder too.
Result<> write_desktop_entry(const os::Path& file, std::string_view entry);
// Empty when there is none.
Result<std::string> read_desktop_entry(const os::Path& file);

}  // namespace tavix::system

// How the desktop is asked to open an address when it has no default program for it. For any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavix::system {

// The commands that a BROWSER value names for `url`, in its order, read as Debian's xdg-open reads it: a
// colon-separated list of programs, each with its arguments split at white space. Where one names "%s", the
// address takes its place ("%%" stands for "%"); otherwise the address is the last argument. The address is
// always one argument of its own, never read by a shell. xdg-open itself is left out, as it is tried before.
std::vector<std::vector<std::string>> browser_commands(std::string_view browsers, std::string_view url);

// The sentence for an address that nothing on this computer could open. It names the address's host, and
// asks for a default mail program for a mail link, a default browser for any other.
std::string nothing_opens(std::string_view url);

}  // namespace tavix::system

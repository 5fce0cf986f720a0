// Which of the shell's own commands, those named "plugin:<facility>|<command>", a page may call.
// The program's commands have no such prefix and are not subject to the grant.
#pragma once

#include <string_view>

#include <tavix/base/result.h>

namespace tavix::context {

bool is_shell_command(std::string_view name);

// Only the embedded page is granted anything. The failure is the text that the page is given.
Result<> check_grant(std::string_view command_key, bool is_embedded_page);

}  // namespace tavix::context

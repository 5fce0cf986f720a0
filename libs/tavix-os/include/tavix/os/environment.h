// The process's environment and the user's known folders.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <tavix/os/files.h>

namespace tavix::os {

using Environment = std::map<std::string, std::string, std::less<>>;

// The program never changes its environment, so any thread may read it.
Environment current_environment();
std::optional<std::string> environment_variable(const char* name);

// As the XDG base directory rules give them. None is created here.
Result<Path> home_folder();
Result<Path> data_home();
Result<Path> config_home();
Result<Path> cache_home();

Result<Path> own_executable();

}  // namespace tavix::os

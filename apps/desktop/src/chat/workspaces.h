// The folders in which bots keep their files.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <tavix/base/result.h>

#include "host_tools/host_workspace.h"

namespace tavix::chat {

using host_tools::workspace_folder;

// The relative paths of the files down to three folders deep, sorted; no further folder is opened once
// there are 300. Links are listed and never followed. A workspace that does not exist is empty.
Result<std::vector<std::string>> list_workspace_files(const std::filesystem::path& workspace);

}  // namespace tavix::chat

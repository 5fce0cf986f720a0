// The folders in which bots keep their files.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <tavix/base/result.h>
#include <tavix/base/uuid.h>

namespace tavix::chat {

// It exists from the bot's first turn on. The id is a Uuid so that no caller's text can lead elsewhere.
std::filesystem::path workspace_folder(const std::filesystem::path& data_folder, Uuid bot_id);

// The relative paths of the files down to three folders deep, sorted; no further folder is opened once
// there are 300. Links are listed and never followed. A workspace that does not exist is empty.
Result<std::vector<std::string>> list_workspace_files(const std::filesystem::path& workspace);

}  // namespace tavix::chat

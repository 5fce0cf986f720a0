/*
 * Walks a workspace folder by folder, depth first, adding relative paths to one shared list that
 * is sorted at the end, as the file system promises no order.
 */
#include "chat/workspaces.h"

#include <algorithm>

#include <tavix/base/text.h>

namespace tavix::chat {
namespace {

namespace fs = std::filesystem;

constexpr unsigned max_depth = 4;
constexpr std::size_t enough_files = 300;

Result<> list_folder(const fs::path& root, const fs::path& folder, unsigned depth,
                     std::vector<std::string>& files) {
  // Checked only on entering a folder, so the list can pass 300: a single folder of 1,000 files is
  // listed whole.
  if (depth == 0 || files.size() >= enough_files) return {};

  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    // What a running bot has just removed reads as a file.
    std::error_code vanished;
    if (fs::is_directory(entry->symlink_status(vanished))) {
      TRY(list_folder(root, entry->path(), depth - 1, files));
    } else {
      files.push_back(text::decode_lossy(entry->path().lexically_relative(root).native()));
    }
  }
  // Both opening and stepping report here, and a failure in a subfolder ends the whole walk.
  if (error) return fail(error.message());
  return {};
}

}  // namespace

Result<std::vector<std::string>> list_workspace_files(const fs::path& workspace) {
  std::vector<std::string> files;
  std::error_code error;
  if (fs::exists(workspace, error)) TRY(list_folder(workspace, workspace, max_depth, files));
  std::ranges::sort(files);
  return files;
}

}  // namespace tavix::chat

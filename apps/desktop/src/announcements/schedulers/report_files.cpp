/*
 * Walks one folder of a bot's workspace and turns each fitting entry into a goal source. A bot id
 * that is no UUID, a missing folder and a link in the folder's place give an empty list.
 */
#include "announcements/schedulers/report_files.h"

#include <tavix/base/text.h>
#include <tavix/base/uuid.h>

#include "host_tools/host_workspace.h"

namespace tavix::announcements {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t max_report_files = 20;

bool is_report_name(std::string_view name) {
  return !name.starts_with('.') && (name.ends_with(".csv") || name.ends_with(".json")) &&
         text::is_valid_utf8(name);
}

}  // namespace

std::vector<std::string> list_report_files(const fs::path& data_folder, std::string_view bot_id) {
  const auto id = Uuid::parse(bot_id);
  if (!id) return {};
  const auto folder = host_tools::workspace_folder(data_folder, *id) / "reports";
  std::error_code error;
  if (!fs::is_directory(fs::symlink_status(folder, error))) return {};

  std::vector<std::string> sources;
  // With the error-code overloads a failed step does not throw: the iterator becomes equal to
  // `end`, and the names found so far are returned.
  for (fs::directory_iterator entry(folder, error), end; entry != end && sources.size() < max_report_files;
       entry.increment(error)) {
    const auto name = entry->path().filename().string();
    if (is_report_name(name) && fs::is_regular_file(entry->symlink_status(error))) {
      sources.push_back("file:reports/" + name);
    }
  }
  return sources;
}

}  // namespace tavix::announcements

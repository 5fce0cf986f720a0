#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tavix::announcements {

// The CSV and JSON files in the "reports" folder of a bot's workspace, as goals name their sources:
// "file:reports/NAME". At most 20, in no particular order. No link is followed, and what cannot be read is
// left out.
std::vector<std::string> list_report_files(const std::filesystem::path& data_folder, std::string_view bot_id);

}  // namespace tavix::announcements

#include "system/mime_defaults.h"

#include <filesystem>
#include <optional>
#include <vector>

#include <sys/stat.h>

#include <tavix/base/text.h>

namespace tavix::system {
namespace {

constexpr std::string_view defaults_group = "[Default Applications]";
constexpr unsigned new_list_mode = 0644;
constexpr std::size_t max_list_size = 4 * 1024 * 1024;

bool is_group_header(std::string_view line) {
  return text::trim(line).starts_with('[');
}

// The key of an entry; none for a comment, a blank line or anything else.
std::optional<std::string_view> key_of(std::string_view line) {
  const auto trimmed = text::trim(line);
  const auto equals = trimmed.find('=');
  if (trimmed.starts_with('#') || equals == std::string_view::npos) return std::nullopt;
  return text::trim(trimmed.substr(0, equals));
}

}  // namespace

std::string with_default_application(std::string_view list, std::string_view type,
                                     std::string_view application) {
  // The lines are split at "\n", so a line of a CRLF file keeps its "\r", and a line that we add gets one.
  const auto first_end = list.find('\n');
  const std::string_view cr =
      first_end != std::string_view::npos && first_end > 0 && list[first_end - 1] == '\r' ? "\r" : "";
  const auto entry = fmt::format("{}={}", type, application);
  auto lines = list.empty() ? std::vector<std::string_view>() : text::split(list, "\n");
  const bool ended = !lines.empty() && lines.back().empty();
  if (ended) lines.pop_back();

  std::vector<std::string> changed;
  changed.reserve(lines.size() + 3);
  bool in_defaults = false;
  bool has_entry = false;
  // Where a new entry goes: after the group's last line that is not blank.
  std::optional<std::size_t> insert_at;
  for (const auto line : lines) {
    if (is_group_header(line)) {
      in_defaults = text::trim(line) == defaults_group;
    } else if (in_defaults && key_of(line) == type) {
      changed.push_back(line.ends_with('\r') ? entry + "\r" : entry);
      has_entry = true;
      continue;
    }
    changed.emplace_back(line);
    if (in_defaults && !text::is_blank(line)) insert_at = changed.size();
  }

  // A last line without its end gets one when a line comes after it.
  bool last_has_end = ended || changed.empty();
  const auto append = [&](std::string line) {
    if (!last_has_end) changed.back() += cr;
    last_has_end = true;
    changed.push_back(std::move(line) + std::string(cr));
  };
  bool ends_with_new_line = false;
  if (!has_entry && insert_at && *insert_at == changed.size()) {
    append(entry);
    ends_with_new_line = true;
  } else if (!has_entry && insert_at) {
    changed.insert(changed.begin() + static_cast<std::ptrdiff_t>(*insert_at), entry + std::string(cr));
  } else if (!has_entry) {
    if (!changed.empty() && !text::is_blank(changed.back())) append("");
    append(std::string(defaults_group));
    append(entry);
    ends_with_new_line = true;
  }
  auto result = text::join(changed, "\n");
  if (ended || ends_with_new_line) result += '\n';
  return result;
}

Result<> set_default_application(const os::Path& list, std::string_view type, std::string_view application) {
  auto file = list;
  std::string old_text;
  unsigned mode = new_list_mode;
  if (auto found = os::canonical_path(list)) {
    file = std::move(*found);
    old_text = TRY(os::read_file(file, max_list_size));
    struct stat status{};
    if (stat(file.c_str(), &status) != 0) return fail("could not read the mode of {}", file.string());
    mode = status.st_mode & 07777;
  } else if (found.error().kind() != std::errc::no_such_file_or_directory) {
    return fail(found.error().message());
  } else if (std::error_code ignored; std::filesystem::is_symlink(list, ignored)) {
    // The person's own link, to a file of theirs that is not there yet: replacing it would lose it.
    return fail("{} is a link to {}, which does not exist", list.string(),
                std::filesystem::read_symlink(list, ignored).string());
  }

  const auto new_text = with_default_application(old_text, type, application);
  if (new_text == old_text) return {};
  TRY(os::create_private_folders(file.parent_path()));
  auto staged = TRY(os::StagedFile::create(file, mode));
  // Not cut by the mode mask: the file keeps what it had.
  if (chmod(staged.staging_path().c_str(), mode) != 0)
    return fail("could not set the mode of {}", staged.staging_path().string());
  TRY(staged.write(new_text));
  TRY(staged.commit());
  return {};
}

}  // namespace tavix::system

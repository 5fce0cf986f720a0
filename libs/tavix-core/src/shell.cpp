#include <tavix/base/text.h>
#include <tavix/core/shell.h>

namespace tavix::core {

std::string shell_quote(std::string_view word) {
  constexpr std::string_view plain = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-./_";
  if (!word.empty() && word.find_first_not_of(plain) == std::string_view::npos) return std::string(word);
  return "'" + text::replace_all(word, "'", R"('\'')") + "'";
}

std::string command_line_in(std::string_view folder, const CommandRequest& request) {
  auto line = fmt::format("cd {} && {}", shell_quote(folder), shell_quote(request.program));
  for (const auto& argument : request.args) line += " " + shell_quote(argument);
  return line;
}

std::string listing_command(std::string_view folder) {
  return "ls -1A -- " + shell_quote(folder);
}

Result<std::vector<std::string>, SandboxError> read_listing(const SandboxResult& listing,
                                                            std::string_view tool_path) {
  if (!listing.success) {
    return fail(
        SandboxError::filesystem(fmt::format("{}: {}", tool_path, text::trim(listing.standard_error))));
  }
  std::vector<std::string> names;
  for (const auto line : text::lines(listing.standard_output)) {
    if (!line.empty()) names.emplace_back(line);
  }
  return names;
}

Result<std::string, SandboxError> require_text(std::string bytes, std::string_view tool_path) {
  if (!text::is_valid_utf8(bytes))
    return fail(SandboxError::filesystem(fmt::format("{}: invalid utf-8", tool_path)));
  return bytes;
}

}  // namespace tavix::core

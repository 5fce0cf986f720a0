#include "config_text.h"

#include <algorithm>
#include <cstdint>

#include <tavix/base/text.h>
#include <tavix/os/environment.h>

namespace tavix::mcp {
namespace {

constexpr std::size_t max_id_length = 64;

bool is_digit(char32_t character) {
  return character >= '0' && character <= '9';
}

bool is_word_character(char32_t character) {
  return character < 0x80 && (text::is_alphanumeric(character) || character == '_');
}

bool is_variable_name(std::string_view name) {
  return !name.empty() && !is_digit(name.front()) && std::ranges::all_of(name, is_word_character);
}

// What stands for "${inside}".
Result<std::string> expand_reference(std::string_view inside, TextMap* used) {
  const auto reference = text::trim(inside);
  if (reference.starts_with("input:")) {
    return fail("${{{}}} is a VS Code prompt variable — replace it with the actual key before saving",
                reference);
  }
  const std::string name(text::trim(text::strip_prefix(reference, "env:").value_or(reference)));
  if (!is_variable_name(name)) return fmt::format("${{{}}}", inside);

  auto value = os::environment_variable(name.c_str());
  if (!value || !text::is_valid_utf8(*value))
    return fail("${} is not set in the environment tavix runs in", name);
  if (used) used->emplace(name, *value);
  return std::move(*value);
}

std::string_view without_outer_dashes(std::string_view slug) {
  return text::trim_end(text::trim_start(slug, "-"), "-");
}

std::string_view site_name(std::string_view url) {
  if (const auto halves = text::split_once(url, "://")) url = halves->after;
  auto host = url.substr(0, url.find_first_of("/?#"));
  // An id is shown, so it must not be made of the user's name or key.
  host.remove_prefix(host.rfind('@') + 1);
  host = text::strip_prefix(host, "www.").value_or(host);
  return host.substr(0, host.find_first_of(":."));
}

}  // namespace

Result<std::string> expand_env_vars(std::string_view text, TextMap* used) {
  std::string expanded;
  while (const auto opened = text::split_once(text, "${")) {
    const auto closed = text::split_once(opened->after, "}");
    if (!closed) break;
    expanded += opened->before;
    expanded += TRY(expand_reference(closed->before, used));
    text = closed->after;
  }
  return expanded.append(text);
}

std::optional<std::string> slugify_server_id(std::string_view name) {
  std::string slug;
  for (const auto character : text::characters(name))
    slug += is_word_character(character) ? static_cast<char>(character) : '-';
  const auto id = without_outer_dashes(without_outer_dashes(slug).substr(0, max_id_length));
  if (id.empty()) return std::nullopt;
  return text::to_ascii_lower(id);
}

std::string fallback_server_id(const McpServerSpec& spec) {
  const auto program = spec.command.substr(spec.command.find_last_of("/\\") + 1);
  return slugify_server_id(spec.is_stdio() ? program : site_name(spec.url)).value_or("mcp-server");
}

}  // namespace tavix::mcp

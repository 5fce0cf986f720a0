/*
 * Writes text as a double-quoted literal, escaping it one character at a time and leaving
 * characters that need no escape as they are.
 */
#include <fmt/format.h>

#include <tavix/base/literal.h>
#include <tavix/base/text.h>

namespace tavix {
namespace {

std::string escaped(char32_t character) {
  switch (character) {
    case '"': return "\\\"";
    case '\\': return "\\\\";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    case '\0': return "\\0";
    default: break;
  }
  if (text::is_control(character)) return fmt::format("\\u{{{:x}}}", std::uint32_t{character});
  std::string plain;
  text::append_character(plain, character);
  return plain;
}

}  // namespace

std::string as_literal(std::string_view text) {
  std::string literal = "\"";
  for (const auto character : text::characters(text)) literal += escaped(character);
  return literal + '"';
}

}  // namespace tavix

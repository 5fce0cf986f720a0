// Unicode text. Every std::string that holds text is UTF-8; bytes from outside become text through
// decode_lossy() or after is_valid_utf8(). A "character" is a code point. Nothing depends on the locale.
// Functions that return views point into their argument.
#pragma once

#include <charconv>
#include <concepts>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavix::text {

bool is_valid_utf8(std::string_view bytes);
// Replaces each ill-formed sequence with U+FFFD.
std::string decode_lossy(std::string_view bytes);

// Takes the first character off `text`, which must not be empty. An ill-formed sequence reads as U+FFFD.
char32_t pop_character(std::string_view& text);
std::u32string characters(std::string_view text);
void append_character(std::string& text, char32_t character);

bool is_whitespace(char32_t character);
bool is_alphabetic(char32_t character);
bool is_alphanumeric(char32_t character);
bool is_control(char32_t character);

std::string_view trim(std::string_view text);
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);
// Trims every one of the ASCII characters in `set`.
std::string_view trim_start(std::string_view text, std::string_view set);
std::string_view trim_end(std::string_view text, std::string_view set);
bool is_blank(std::string_view text);

std::string to_lower(std::string_view text);
std::string to_upper(std::string_view text);
std::string to_ascii_lower(std::string_view text);
bool equals_ignoring_ascii_case(std::string_view left, std::string_view right);

std::size_t count_characters(std::string_view text);
std::string_view first_characters(std::string_view text, std::size_t count);
// At most `size` bytes from the start or the end, cut on a character boundary.
std::string_view first_bytes(std::string_view text, std::size_t size);
std::string_view last_bytes(std::string_view text, std::size_t size);

std::optional<std::string_view> strip_prefix(std::string_view text, std::string_view prefix);
std::optional<std::string_view> strip_suffix(std::string_view text, std::string_view suffix);

struct Halves {
  std::string_view before;
  std::string_view after;
};
// The text on both sides of the first `separator`.
std::optional<Halves> split_once(std::string_view text, std::string_view separator);
// Keeps empty pieces: "a,,b" has three, "" has one.
std::vector<std::string_view> split(std::string_view text, std::string_view separator);
std::vector<std::string_view> split_whitespace(std::string_view text);
// Lines end in LF or CRLF; a final line break opens no further line.
std::vector<std::string_view> lines(std::string_view text);

std::string join(std::span<const std::string> pieces, std::string_view separator);
std::string join(std::span<const std::string_view> pieces, std::string_view separator);
std::string replace_all(std::string_view text, std::string_view from, std::string_view to);

// The whole text as a number, with an optional sign; nothing when it is anything else or out of range.
template <std::integral T>
std::optional<T> parse_integer(std::string_view text, int base = 10) {
  if (text.starts_with('+') && !text.starts_with("+-")) text.remove_prefix(1);
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}
std::optional<double> parse_double(std::string_view text);

}  // namespace tavix::text

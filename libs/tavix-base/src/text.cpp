/*
 * Checks, decodes, trims, cuts, splits and joins UTF-8 text, leaning on ICU for decoding,
 * character classes and case mapping. Decoding rests on pop_sequence, which moves the front of a
 * view past one character, so callers loop until the view is empty and hand it a copy when the
 * original must stay put. Trimming, cutting and splitting return views into the caller's bytes,
 * which must outlive the results. Decoding to characters turns ill-formed bytes into U+FFFD, while
 * is_valid_utf8 reports them.
 */
#include <algorithm>
#include <cstdint>
#include <cstring>

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <tavix/base/text.h>

namespace tavix::text {
namespace {

constexpr char32_t replacement_character = 0xFFFD;
constexpr auto npos = std::string_view::npos;

bool is_continuation(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Takes the first character, or the longest ill-formed start of one, which gives a negative value.
UChar32 pop_sequence(std::string_view& bytes) {
  // Four bytes hold the longest UTF-8 character, and the cap keeps the cast to 32 bits lossless
  // for a view of any size. The view must not be empty, since the macro reads its first byte
  // before it looks at the length.
  const auto length = static_cast<std::int32_t>(std::min<std::size_t>(bytes.size(), U8_MAX_LENGTH));
  std::int32_t offset = 0;
  UChar32 character = 0;
  // ICU's macro takes a pointer and advances the offset in its own condition.
  // NOLINTNEXTLINE(readability-simplify-subscript-expr,bugprone-inc-dec-in-conditions)
  U8_NEXT(bytes.data(), offset, length, character);
  // Ill-formed input also uses up at least one byte, so loops that pop until the view is empty do
  // end.
  bytes.remove_prefix(offset);
  return character;
}

// Unicode's white space among the ASCII characters.
bool is_ascii_whitespace(char byte) {
  return byte == ' ' || (byte >= '\t' && byte <= '\r');
}

char ascii_lower(char byte) {
  return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
}

template <typename Piece>
std::string join_pieces(std::span<const Piece> pieces, std::string_view separator) {
  std::string joined;
  for (const auto& piece : pieces) {
    // Comparing addresses finds the first piece, so the loop variable has to stay a reference.
    // Empty pieces still get their separators.
    if (&piece != pieces.data()) joined += separator;
    joined += piece;
  }
  return joined;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  constexpr std::size_t word = sizeof(std::uint64_t);
  constexpr std::uint64_t high_bits = 0x8080808080808080;
  while (!bytes.empty()) {
    // Most text is ASCII, which passes eight bytes at a time.
    std::uint64_t eight = 0;
    // memcpy allows an unaligned start, and the mask is the same in each byte, so byte order
    // doesn't matter. A word with a high bit set falls through to the branches below, which
    // advance by one character before trying a whole word again.
    if (bytes.size() >= word && (std::memcpy(&eight, bytes.data(), word), (eight & high_bits) == 0)) {
      bytes.remove_prefix(word);
    } else if (static_cast<unsigned char>(bytes.front()) < 0x80) {
      bytes.remove_prefix(1);
    } else if (pop_sequence(bytes) < 0) {
      return false;
    }
  }
  return true;
}

std::string decode_lossy(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return std::string(bytes);
  std::string text;
  while (!bytes.empty()) append_character(text, pop_character(bytes));
  return text;
}

// Needs a non-empty view, as pop_sequence does. A real U+FFFD in the text and an ill-formed
// sequence look the same to the caller.
char32_t pop_character(std::string_view& text) {
  const UChar32 character = pop_sequence(text);
  return character < 0 ? replacement_character : static_cast<char32_t>(character);
}

std::u32string characters(std::string_view text) {
  std::u32string result;
  while (!text.empty()) result += pop_character(text);
  return result;
}

void append_character(std::string& text, char32_t character) {
  // The unsafe append macro below checks nothing, so surrogates and values above U+10FFFF must be
  // replaced first to keep the output well-formed.
  if (character > UCHAR_MAX_VALUE || U_IS_SURROGATE(character)) character = replacement_character;
  char bytes[U8_MAX_LENGTH];
  std::size_t length = 0;
  U8_APPEND_UNSAFE(bytes, length, character);
  text.append(bytes, length);
}

bool is_whitespace(char32_t character) {
  // Trimming asks this of nearly every line read, and almost always of ASCII.
  if (character < 0x80) return is_ascii_whitespace(static_cast<char>(character));
  return u_isUWhiteSpace(static_cast<UChar32>(character));
}

bool is_alphabetic(char32_t character) {
  return u_isUAlphabetic(static_cast<UChar32>(character));
}

bool is_alphanumeric(char32_t character) {
  const auto code = static_cast<UChar32>(character);
  // The mask takes in all number categories, not just decimal digits, so "½" and "Ⅷ" count too.
  return u_isUAlphabetic(code) || (U_GET_GC_MASK(code) & U_GC_N_MASK) != 0;
}

bool is_control(char32_t character) {
  return u_charType(static_cast<UChar32>(character)) == U_CONTROL_CHAR;
}

std::string_view trim(std::string_view text) {
  return trim_end(trim_start(text));
}

// Nearly every line that is trimmed begins and ends in ASCII, which needs no decoding.
std::string_view trim_start(std::string_view text) {
  while (!text.empty()) {
    if (static_cast<unsigned char>(text.front()) < 0x80) {
      if (!is_ascii_whitespace(text.front())) break;
      text.remove_prefix(1);
      continue;
    }
    // Popping from a copy leaves the text whole when the character turns out not to be white
    // space.
    auto rest = text;
    if (!is_whitespace(pop_character(rest))) break;
    text = rest;
  }
  return text;
}

std::string_view trim_end(std::string_view text) {
  while (!text.empty()) {
    if (static_cast<unsigned char>(text.back()) < 0x80) {
      if (!is_ascii_whitespace(text.back())) break;
      text.remove_suffix(1);
      continue;
    }
    // Steps back over continuation bytes to the start of the last character, stopping at 0 if
    // there is no lead byte.
    std::size_t start = text.size() - 1;
    while (start > 0 && is_continuation(text[start])) --start;
    auto last = text.substr(start);
    // The popped character must reach the end of the text. With the bytes C2 A0 80, C2 A0 decodes
    // to a no-break space but 80 is left over, so nothing is trimmed.
    if (!is_whitespace(pop_character(last)) || !last.empty()) break;
    text = text.substr(0, start);
  }
  return text;
}

std::string_view trim_start(std::string_view text, std::string_view set) {
  // If all bytes are in the set the search gives npos, which min turns into the size, because
  // substr throws on a start past the end. The set is matched byte by byte, so it should hold
  // ASCII only.
  return text.substr(std::min(text.find_first_not_of(set), text.size()));
}

std::string_view trim_end(std::string_view text, std::string_view set) {
  // When nothing is left to keep, npos + 1 wraps to 0 and the result is empty.
  return text.substr(0, text.find_last_not_of(set) + 1);
}

bool is_blank(std::string_view text) {
  return trim_start(text).empty();
}

std::string to_lower(std::string_view text) {
  std::string lower;
  icu::StringByteSink sink(&lower);
  UErrorCode status = U_ZERO_ERROR;
  icu::CaseMap::utf8ToLower("", 0, text, sink, nullptr, status);
  return lower;
}

// Full case mapping can change the length: "ß" becomes "SS". Offsets into the input therefore
// don't carry over to the result.
std::string to_upper(std::string_view text) {
  std::string upper;
  icu::StringByteSink sink(&upper);
  UErrorCode status = U_ZERO_ERROR;
  icu::CaseMap::utf8ToUpper("", 0, text, sink, nullptr, status);
  return upper;
}

std::string to_ascii_lower(std::string_view text) {
  std::string lower(text);
  std::ranges::transform(lower, lower.begin(), ascii_lower);
  return lower;
}

bool equals_ignoring_ascii_case(std::string_view left, std::string_view right) {
  return std::ranges::equal(left, right, {}, ascii_lower, ascii_lower);
}

std::size_t count_characters(std::string_view text) {
  // Counts the bytes that start a character: "é!" has three bytes, one of them a continuation,
  // which gives 2. On ill-formed text this can differ from the size of characters(), as a stray
  // continuation byte adds nothing here.
  return text.size() - static_cast<std::size_t>(std::ranges::count_if(text, is_continuation));
}

std::string_view first_characters(std::string_view text, std::size_t count) {
  auto rest = text;
  for (; count > 0 && !rest.empty(); --count) pop_sequence(rest);
  return text.substr(0, text.size() - rest.size());
}

std::string_view first_bytes(std::string_view text, std::size_t size) {
  // Past this check text[size] is a valid index. The cut then moves back to a character boundary:
  // "aé" cut to 2 bytes would split "é", so the result is "a".
  if (size >= text.size()) return text;
  while (size > 0 && is_continuation(text[size])) --size;
  return text.substr(0, size);
}

std::string_view last_bytes(std::string_view text, std::size_t size) {
  if (size >= text.size()) return text;
  // The cut moves forward here, so the result may be shorter than asked but doesn't begin inside a
  // character.
  text.remove_prefix(text.size() - size);
  while (!text.empty() && is_continuation(text.front())) text.remove_prefix(1);
  return text;
}

std::optional<std::string_view> strip_prefix(std::string_view text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return std::nullopt;
  return text.substr(prefix.size());
}

std::optional<std::string_view> strip_suffix(std::string_view text, std::string_view suffix) {
  if (!text.ends_with(suffix)) return std::nullopt;
  return text.substr(0, text.size() - suffix.size());
}

std::optional<Halves> split_once(std::string_view text, std::string_view separator) {
  // find would report an empty separator at position 0 and leave the text after it unchanged, so
  // the loop in split would never end. Treating it as not found avoids that.
  const auto position = separator.empty() ? npos : text.find(separator);
  if (position == npos) return std::nullopt;
  return Halves{text.substr(0, position), text.substr(position + separator.size())};
}

// Gives one piece more than there are separators, keeping empty ones: "a,,b" gives "a", "" and
// "b", and an empty text gives one empty piece.
std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> pieces;
  while (const auto halves = split_once(text, separator)) {
    pieces.push_back(halves->before);
    text = halves->after;
  }
  pieces.push_back(text);
  return pieces;
}

std::vector<std::string_view> split_whitespace(std::string_view text) {
  std::vector<std::string_view> words;
  for (text = trim_start(text); !text.empty(); text = trim_start(text)) {
    std::size_t length = 0;
    // The condition pops a character before the body runs, so length grows only past characters
    // that belong to the word. For "ab c" it becomes 1, then 2, and the blank ends the loop. Since
    // trim_start has removed leading white space, length is at least 1 and the outer loop
    // advances.
    for (auto rest = text; !rest.empty() && !is_whitespace(pop_character(rest));) {
      length = text.size() - rest.size();
    }
    words.push_back(text.substr(0, length));
    text.remove_prefix(length);
  }
  return words;
}

std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> result;
  while (const auto halves = split_once(text, "\n")) {
    result.push_back(strip_suffix(halves->before, "\r").value_or(halves->before));
    text = halves->after;
  }
  // A final newline ends the last line rather than starting an empty one. A last line without a
  // newline keeps any "\r" it ends in.
  if (!text.empty()) result.push_back(text);
  return result;
}

std::string join(std::span<const std::string> pieces, std::string_view separator) {
  return join_pieces(pieces, separator);
}

std::string join(std::span<const std::string_view> pieces, std::string_view separator) {
  return join_pieces(pieces, separator);
}

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  // Inserted text is not searched again, and an empty "from" leaves the text as it was because
  // split then returns it whole.
  return join(split(text, from), to);
}

std::optional<double> parse_double(std::string_view text) {
  // from_chars refuses a leading plus, so it is dropped here. "+-5" keeps its plus and fails,
  // where dropping it would let it pass as -5.
  if (text.starts_with('+') && !text.starts_with("+-")) text.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must fill the whole text, so "1.5x", surrounding blanks and values out of range
  // give nullopt.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace tavix::text

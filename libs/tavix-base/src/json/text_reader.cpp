// The one parser that all JSON from outside goes through.
#include <algorithm>

#include <tavix/base/text.h>
#include <tavix/json/reader.h>

#include "plain_bytes.h"

namespace tavix::json {
namespace {

// Compares with the ASCII digits directly, so neither the locale nor a negative char matters.
bool is_digit(char byte) {
  return byte >= '0' && byte <= '9';
}

// Walks a cursor over a text it does not own: position_ moves forward as bytes are read, and only
// take_key() sets it back. The methods that read a value expect the cursor on its first byte,
// where peek() puts it, and leave it just past the last. The text must outlive the reader and the
// keys handed out, which may be views into it.
class TextReader final : public Reader {
 public:
  explicit TextReader(std::string_view text) : text_(text) {}

  // Judges by the first byte alone, so `nul` counts as Null here and fails later in take_word().
  // The cursor stays on that byte, so peeking twice changes nothing, and after success current()
  // may be called.
  Result<Kind> peek() override {
    if (!skip_whitespace()) return fail("EOF while parsing a value");
    switch (current()) {
      case 'n': return Kind::Null;
      case 't':
      case 'f': return Kind::Boolean;
      case '"': return Kind::String;
      case '[': return Kind::Array;
      case '{': return Kind::Object;
      default: break;
    }
    if (current() == '-' || is_digit(current())) return Kind::Number;
    return fail_at_current("expected value");
  }

  Result<Value> take() override {
    switch (TRY(peek())) {
      case Kind::Null: return take_word("null", nullptr);
      case Kind::Boolean: return current() == 't' ? take_word("true", true) : take_word("false", false);
      case Kind::Number: return take_number();
      case Kind::String: return Value(TRY(take_string()));
      case Kind::Array: return take_array();
      case Kind::Object: break;
    }
    return take_object();
  }

  // As take(), but builds nothing: no value, and no text for a string without escapes.
  Result<> skip() override {
    switch (TRY(peek())) {
      case Kind::Null:
      case Kind::Boolean:
      case Kind::Number: break;
      case Kind::String: return scan_string(nullptr);
      case Kind::Array: return each_element([&] { return skip(); });
      case Kind::Object: return each_member([&](std::string_view) { return skip(); });
    }
    // Words and numbers are read by take() and dropped, so the same checks apply to them.
    TRY(take());
    return {};
  }

  // The cursor must be on the opening bracket, which each_item() steps over without looking.
  // read_element has to consume exactly one value, or the search for the next comma fails.
  Result<> each_element(FunctionRef<Result<>()> read_element) override {
    return each_item(']', "EOF while parsing a list", read_element);
  }

  // The key is a view into the text or into `unescaped`, which ends with the call, so read_member
  // must copy a key it wants to keep.
  Result<> each_member(FunctionRef<Result<>(std::string_view)> read_member) override {
    constexpr auto cut_short = "EOF while parsing an object";
    return each_item('}', cut_short, [&]() -> Result<> {
      if (current() != '"') return fail_at_current("key must be a string");
      std::string unescaped;
      const auto key = TRY(take_key(unescaped));
      if (!skip_whitespace()) return fail(cut_short);
      if (!consume(':')) return fail_at_current("expected `:`");
      return read_member(key);
    });
  }

  std::unexpected<Error> fail(std::string message) const override {
    const auto before = text_.substr(0, position_);
    const auto line_start = before.rfind('\n') + 1;
    return tavix::fail("{} at line {} column {}", message, std::ranges::count(before, '\n') + 1,
                       before.size() - line_start);
  }

  std::unexpected<Error> fail_surplus(std::size_t) const override { return fail("trailing characters"); }

  Result<> finish() {
    if (skip_whitespace()) return fail_at_current("trailing characters");
    return {};
  }

 private:
  bool at_end() const { return position_ == text_.size(); }
  // Must not be called at the end of the text, since the index is not checked.
  char current() const { return text_[position_]; }

  bool consume(char byte) {
    if (at_end() || current() != byte) return false;
    ++position_;
    return true;
  }

  bool skip_digits() {
    const auto start = position_;
    while (!at_end() && is_digit(current())) ++position_;
    return position_ > start;
  }

  // False at the end of the text.
  bool skip_whitespace() {
    while (!at_end() && (current() == ' ' || current() == '\n' || current() == '\r' || current() == '\t')) {
      ++position_;
    }
    return !at_end();
  }

  // Steps over the offending byte first, so that the column counted from 1 is that byte's own.
  std::unexpected<Error> fail_at_current(std::string message) {
    if (!at_end()) ++position_;
    return fail(std::move(message));
  }

  // Walks the comma-separated items between the bracket at the current position and `closing`.
  Result<> each_item(char closing, const char* cut_short, FunctionRef<Result<>()> read_item) {
    ++position_;
    // Nested containers recurse through here on the call stack, so the limit bounds how deep a
    // text can drive it. Exactly max_depth levels are still accepted.
    if (++depth_ > max_depth) return fail("recursion limit exceeded");
    for (bool first = true;; first = false) {
      if (!skip_whitespace()) return fail(cut_short);
      // Tested before the comma, so this one line ends both an empty container and a filled one.
      // In `[1,]` the comma is consumed first and the bracket after it is caught below as a
      // trailing comma.
      if (consume(closing)) break;
      if (!first) {
        if (!consume(',')) return fail_at_current(fmt::format("expected `,` or `{}`", closing));
        if (!skip_whitespace()) return fail("EOF while parsing a value");
        if (current() == closing) return fail_at_current("trailing comma");
      }
      TRY(read_item());
    }
    --depth_;
    return {};
  }

  Result<Value> take_array() {
    Array elements;
    TRY(each_element([&]() -> Result<> {
      elements.push_back(TRY(take()));
      return {};
    }));
    return Value(std::move(elements));
  }

  Result<Value> take_object() {
    Object members;
    TRY(each_member([&](std::string_view key) -> Result<> {
      auto value = TRY(take());
      // A key that occurs twice keeps its last value.
      members.insert_or_assign(std::string(key), std::move(value));
      return {};
    }));
    return Value(std::move(members));
  }

  // Does not look at what follows the word: in `nullx` it succeeds, and the caller or finish()
  // stumbles over the x.
  Result<Value> take_word(std::string_view word, Value value) {
    for (const char byte : word) {
      if (at_end()) return fail("EOF while parsing a value");
      if (!consume(byte)) return fail_at_current("expected ident");
    }
    return value;
  }

  Result<Value> take_number() {
    const auto start = position_;
    consume('-');
    // A leading zero must stand alone: for `01` skip_digits() finds the 1 and the number is
    // refused. Without a zero at least one digit is needed, so a bare `-` fails too.
    const bool whole_part = consume('0') ? !skip_digits() : skip_digits();
    if (!whole_part || (consume('.') && !skip_digits())) return fail_at_current("invalid number");
    bool tiny = false;
    if (consume('e') || consume('E')) {
      // Consumes either sign and remembers whether it was a minus.
      tiny = !consume('+') && consume('-');
      if (!skip_digits()) return fail_at_current("invalid number");
    }

    const auto digits = text_.substr(start, position_ - start);
    // The narrowest exact type is tried first: 9223372036854775807 becomes signed, one more
    // becomes unsigned, and what fits neither becomes a double. `-0` is kept from the integers
    // because they would lose its sign.
    if (const auto integer = text::parse_integer<std::int64_t>(digits); integer && digits != "-0")
      return Value(*integer);
    if (const auto large = text::parse_integer<std::uint64_t>(digits)) return Value(*large);
    if (const auto number = text::parse_double(digits)) return Value(*number);
    // Without a double, a negative exponent is taken to mean too small rather than too large:
    // 1e-400 gives 0.0, while 1e400 is an error.
    if (tiny) return Value(0.0);
    return fail("number out of range");
  }

  Result<std::string> take_string() {
    std::string result;
    TRY(scan_string(&result));
    return result;
  }

  // Nearly every key is plain text, which is given as it stands in the JSON.
  Result<std::string_view> take_key(std::string& unescaped) {
    const auto start = position_;
    TRY(scan_string(nullptr));
    // Leaves out both quotes: for `"ab"` at 0 the cursor ends at 4, so the key is the 2 bytes from
    // 1.
    const auto key = text_.substr(start + 1, position_ - start - 2);
    if (!key.contains('\\')) return key;
    // A backslash always begins an escape, so the string is read a second time from its opening
    // quote, now building the text.
    position_ = start;
    TRY(scan_string(&unescaped));
    return unescaped;
  }

  // Appends the string's text to `result`, unless that is null.
  Result<> scan_string(std::string* result) {
    ++position_;
    while (true) {
      const auto rest = text_.substr(position_);
      // ASCII needs no check as UTF-8; only what follows the first byte beyond it does.
      const auto ascii = plain_prefix_size(rest, Beyond::Ascii);
      const auto plain = rest.substr(0, ascii == rest.size() || static_cast<unsigned char>(rest[ascii]) < 0x80
                                            ? ascii
                                            : ascii + plain_prefix_size(rest.substr(ascii), Beyond::Plain));
      // Moves past the run before anything can fail, so errors below are placed at its end. A run
      // stops at a quote, a backslash or a control character, which are all ASCII, so no UTF-8
      // sequence is split between two runs.
      position_ += plain.size();
      if (at_end()) return fail("EOF while parsing a string");
      if (plain.size() > ascii && !text::is_valid_utf8(plain.substr(ascii)))
        return fail("invalid unicode code point");
      if (result != nullptr) *result += plain;
      if (consume('"')) return {};
      if (!consume('\\'))
        return fail_at_current("control character (\\u0000-\\u001F) found while parsing a string");
      const auto character = TRY(take_escape());
      if (result != nullptr) text::append_character(*result, character);
    }
  }

  Result<char32_t> take_escape() {
    if (at_end()) return fail("EOF while parsing a string");
    // The two lists run in parallel: `n` is at index 5 in the first, and the line feed at index 5
    // in the second.
    constexpr std::string_view letters = "\"\\/bfnrt";
    constexpr std::u32string_view meanings = U"\"\\/\b\f\n\r\t";
    if (const auto index = letters.find(current()); index != std::string_view::npos) {
      ++position_;
      return meanings[index];
    }
    if (!consume('u')) return fail_at_current("invalid escape");

    const char32_t unit = TRY(take_code_unit());
    if (unit < 0xD800 || unit > 0xDFFF) return unit;
    // Only a high surrogate followed at once by an escaped low one forms a character; any other
    // surrogate ends in the error below.
    if (unit < 0xDC00 && consume('\\') && consume('u')) {
      const char32_t low = TRY(take_code_unit());
      // Each half gives ten bits: D83D and DE00 leave 3D and 200, which join to F600 and give
      // 1F600.
      if (low >= 0xDC00 && low <= 0xDFFF) return 0x10000 + ((unit - 0xD800) << 10 | (low - 0xDC00));
    }
    return fail("lone surrogate in hex escape");
  }

  Result<char32_t> take_code_unit() {
    // Near the end of the text substr() gives fewer than four digits, which the size check reports
    // as a cut-off string.
    const auto digits = text_.substr(position_, 4);
    position_ += digits.size();
    if (digits.size() < 4) return fail("EOF while parsing a string");
    const auto unit = text::parse_integer<std::uint16_t>(digits, 16);
    // JSON wants four hex digits, so a plus sign in the first place is refused here.
    if (!unit || digits.starts_with('+')) return fail("invalid escape");
    return *unit;
  }

  std::string_view text_;
  std::size_t position_ = 0;
  // How many arrays and objects are open around the cursor.
  std::size_t depth_ = 0;
};

}  // namespace

// After `read` succeeds, finish() refuses anything but whitespace, so `read` has to consume the
// whole value.
Result<> with_reader(std::string_view text, ReadFunction read) {
  TextReader reader(text);
  TRY(read(reader));
  return reader.finish();
}

Result<Value> parse(std::string_view text) {
  TextReader reader(text);
  auto value = TRY(reader.take());
  TRY(reader.finish());
  return value;
}

}  // namespace tavix::json

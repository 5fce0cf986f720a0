// The one parser that all JSON from outside goes through.
#include <algorithm>

#include <tavix/base/text.h>
#include <tavix/json/reader.h>

namespace tavix::json {
namespace {

bool is_digit(char byte) {
  return byte >= '0' && byte <= '9';
}

class TextReader final : public Reader {
 public:
  explicit TextReader(std::string_view text) : text_(text) {}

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

  Result<> each_element(FunctionRef<Result<>()> read_element) override {
    return each_item(']', "EOF while parsing a list", read_element);
  }

  Result<> each_member(FunctionRef<Result<>(std::string_view)> read_member) override {
    constexpr auto cut_short = "EOF while parsing an object";
    return each_item('}', cut_short, [&]() -> Result<> {
      if (current() != '"') return fail_at_current("key must be a string");
      const auto key = TRY(take_string());
      if (!skip_whitespace()) return fail(cut_short);
      if (!skip(':')) return fail_at_current("expected `:`");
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
  char current() const { return text_[position_]; }

  bool skip(char byte) {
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
    while (skip(' ') || skip('\n') || skip('\r') || skip('\t')) {
    }
    return !at_end();
  }

  std::unexpected<Error> fail_at_current(std::string message) {
    if (!at_end()) ++position_;
    return fail(std::move(message));
  }

  // Walks the comma-separated items between the bracket at the current position and `closing`.
  Result<> each_item(char closing, const char* cut_short, FunctionRef<Result<>()> read_item) {
    ++position_;
    if (++depth_ > max_depth) return fail("recursion limit exceeded");
    for (bool first = true;; first = false) {
      if (!skip_whitespace()) return fail(cut_short);
      if (skip(closing)) break;
      if (!first) {
        if (!skip(',')) return fail_at_current(fmt::format("expected `,` or `{}`", closing));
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
      members.insert_or_assign(std::string(key), std::move(value));
      return {};
    }));
    return Value(std::move(members));
  }

  Result<Value> take_word(std::string_view word, Value value) {
    for (const char byte : word) {
      if (at_end()) return fail("EOF while parsing a value");
      if (!skip(byte)) return fail_at_current("expected ident");
    }
    return value;
  }

  Result<Value> take_number() {
    const auto start = position_;
    skip('-');
    const bool whole_part = skip('0') ? !skip_digits() : skip_digits();
    if (!whole_part || (skip('.') && !skip_digits())) return fail_at_current("invalid number");
    bool tiny = false;
    if (skip('e') || skip('E')) {
      tiny = !skip('+') && skip('-');
      if (!skip_digits()) return fail_at_current("invalid number");
    }

    const auto digits = text_.substr(start, position_ - start);
    if (const auto integer = text::parse_integer<std::int64_t>(digits); integer && digits != "-0")
      return Value(*integer);
    if (const auto large = text::parse_integer<std::uint64_t>(digits)) return Value(*large);
    if (const auto number = text::parse_double(digits)) return Value(*number);
    if (tiny) return Value(0.0);
    return fail("number out of range");
  }

  Result<std::string> take_string() {
    ++position_;
    std::string result;
    while (true) {
      const auto rest = text_.substr(position_);
      const auto end = std::ranges::find_if(rest, [](char byte) {
        return byte == '"' || byte == '\\' || static_cast<unsigned char>(byte) < 0x20;
      });
      const std::string_view plain(rest.begin(), end);
      position_ += plain.size();
      if (at_end()) return fail("EOF while parsing a string");
      if (!text::is_valid_utf8(plain)) return fail("invalid unicode code point");
      result += plain;
      if (skip('"')) return result;
      if (!skip('\\'))
        return fail_at_current("control character (\\u0000-\\u001F) found while parsing a string");
      text::append_character(result, TRY(take_escape()));
    }
  }

  Result<char32_t> take_escape() {
    if (at_end()) return fail("EOF while parsing a string");
    constexpr std::string_view letters = "\"\\/bfnrt";
    constexpr std::u32string_view meanings = U"\"\\/\b\f\n\r\t";
    if (const auto index = letters.find(current()); index != std::string_view::npos) {
      ++position_;
      return meanings[index];
    }
    if (!skip('u')) return fail_at_current("invalid escape");

    const char32_t unit = TRY(take_code_unit());
    if (unit < 0xD800 || unit > 0xDFFF) return unit;
    if (unit < 0xDC00 && skip('\\') && skip('u')) {
      const char32_t low = TRY(take_code_unit());
      if (low >= 0xDC00 && low <= 0xDFFF) return 0x10000 + ((unit - 0xD800) << 10 | (low - 0xDC00));
    }
    return fail("lone surrogate in hex escape");
  }

  Result<char32_t> take_code_unit() {
    const auto digits = text_.substr(position_, 4);
    position_ += digits.size();
    if (digits.size() < 4) return fail("EOF while parsing a string");
    const auto unit = text::parse_integer<std::uint16_t>(digits, 16);
    if (!unit || digits.starts_with('+')) return fail("invalid escape");
    return *unit;
  }

  std::string_view text_;
  std::size_t position_ = 0;
  std::size_t depth_ = 0;
};

}  // namespace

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

/*
 * Builds JSON text piece by piece into one string. Each value, key and opening bracket first goes
 * through separate(), which puts the comma and line break that belong before it, so callers never
 * write punctuation themselves. Two flags carry the state between calls: whether a key was just
 * written, and whether the innermost container is still empty. Calls must therefore come in the
 * order of the text, with a key before each member and a close for each open.
 */
#include <cmath>
#include <utility>

#include <tavix/base/text.h>
#include <tavix/json/writer.h>

#include "plain_bytes.h"

namespace tavix::json {
namespace {

void append_escaped(std::string& text, char32_t character) {
  switch (character) {
    case '"': text += "\\\""; return;
    case '\\': text += "\\\\"; return;
    case '\b': text += "\\b"; return;
    case '\f': text += "\\f"; return;
    case '\n': text += "\\n"; return;
    case '\r': text += "\\r"; return;
    case '\t': text += "\\t"; return;
    default: break;
  }
  if (character < 0x20) {
    text += fmt::format("\\u{:04x}", static_cast<unsigned>(character));
  } else {
    text::append_character(text, character);
  }
}

template <typename Number>
std::string format_number(Number value) {
  if (!std::isfinite(value)) return "null";
  auto text = fmt::format("{}", value);
  // Keeps a whole double recognisable as one: 3.0 is formatted as `3`, which would be read back as
  // an integer, so it becomes `3.0`. A text such as `1e+20` is left alone.
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

}  // namespace

void Writer::null() {
  raw("null");
}

void Writer::boolean(bool value) {
  raw(value ? "true" : "false");
}

void Writer::integer(std::int64_t value) {
  raw(std::to_string(value));
}

void Writer::integer(std::uint64_t value) {
  raw(std::to_string(value));
}

void Writer::number(double value) {
  raw(format_number(value));
}

void Writer::number(float value) {
  raw(format_number(value));
}

void append_string(std::string& text, std::string_view value) {
  text += '"';
  while (!value.empty()) {
    // Runs that need no attention are copied at once; the character that ends a run is taken off
    // alone and escaped if necessary.
    const auto plain = plain_prefix_size(value, Beyond::Ascii);
    text += value.substr(0, plain);
    value.remove_prefix(plain);
    if (!value.empty()) append_escaped(text, text::pop_character(value));
  }
  text += '"';
}

void Writer::string(std::string_view value) {
  separate();
  append_string(text_, value);
}

void Writer::value(const Value& value) {
  switch (value.kind()) {
    case Kind::Null: return null();
    case Kind::Boolean: return boolean(*value.as_bool());
    case Kind::String: return string(*value.as_string());
    case Kind::Number:
      // Whole numbers go first, because as_double() also answers for them and could round large
      // ones.
      if (const auto small = value.as_int()) return integer(*small);
      if (const auto large = value.as_unsigned()) return integer(*large);
      return number(*value.as_double());
    case Kind::Array:
      begin_array();
      for (const auto& element : value.elements()) this->value(element);
      return end_array();
    case Kind::Object:
      begin_object();
      for (const auto& [name, member] : value.members()) {
        key(name);
        this->value(member);
      }
      return end_object();
  }
}

// Counts as one complete value and is not checked, so `json` must be valid by itself.
void Writer::raw(std::string_view json) {
  separate();
  text_ += json;
}

void Writer::begin_array() {
  open('[');
}

void Writer::end_array() {
  close(']');
}

void Writer::begin_object() {
  open('{');
}

void Writer::key(std::string_view name) {
  string(name);
  text_ += layout_ == Layout::Pretty ? ": " : ":";
  // Makes the next separate() add nothing, so that the value follows its colon directly.
  after_key_ = true;
}

void Writer::end_object() {
  close('}');
}

// Returns at once after a key. Otherwise the first item of a container gets no comma, and later
// ones do. At depth 0 there is no line break.
void Writer::separate() {
  if (std::exchange(after_key_, false)) return;
  if (!std::exchange(container_is_empty_, false)) text_ += ',';
  if (depth_ > 0) break_line();
}

void Writer::open(char bracket) {
  separate();
  text_ += bracket;
  ++depth_;
  container_is_empty_ = true;
}

void Writer::close(char bracket) {
  // Lowered before the line break, so the bracket lines up with the container's own line.
  --depth_;
  // An empty container stays together as `[]` or `{}`. Clearing the flag also records that the
  // surrounding container now has an item.
  if (!std::exchange(container_is_empty_, false)) break_line();
  text_ += bracket;
}

void Writer::break_line() {
  if (layout_ == Layout::Pretty) text_.append("\n").append(2 * depth_, ' ');
}

}  // namespace tavix::json

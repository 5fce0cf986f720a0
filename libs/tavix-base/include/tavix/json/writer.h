#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <tavix/json/value.h>

namespace tavix::json {

enum class Layout { Compact, Pretty };

// Appends `value` to `text` as one JSON string, quotes and escapes included.
void append_string(std::string& text, std::string_view value);

// Appends JSON text piece by piece, for codecs and for bodies too large to build as a Value first.
// The caller keeps the structure balanced; the writer sees to commas and escapes.
class Writer {
 public:
  explicit Writer(Layout layout = Layout::Compact) : layout_(layout) {}

  void null();
  void boolean(bool value);
  void integer(std::int64_t value);
  void integer(std::uint64_t value);
  // The shortest text that reads back the same, "2.0" for a whole number, null when not finite.
  void number(double value);
  void number(float value);
  void string(std::string_view value);
  void value(const Value& value);
  // Text that is already one JSON value.
  void raw(std::string_view json);

  void begin_array();
  void end_array();
  void begin_object();
  void key(std::string_view name);
  void end_object();

  std::string take() && { return std::move(text_); }

 private:
  void separate();
  void open(char bracket);
  void close(char bracket);
  void break_line();

  std::string text_;
  Layout layout_;
  std::size_t depth_ = 0;
  bool container_is_empty_ = true;
  bool after_key_ = false;
};

}  // namespace tavix::json

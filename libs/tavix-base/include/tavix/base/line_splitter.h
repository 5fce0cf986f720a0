#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tavix {

// Cuts a stream of bytes into lines in linear time, however the stream is chunked.
class LineSplitter {
 public:
  void feed(std::string_view chunk);

  // The next whole line without its LF or CRLF; valid until the next call of any kind.
  std::optional<std::string_view> next_line();

  // What stands after the last line break, for the end of the stream.
  std::string take_rest();

  // The bytes held and not yet given out; the caller bounds a line with it.
  std::size_t pending() const { return buffer_.size() - start_; }

 private:
  std::string buffer_;
  std::size_t start_ = 0;     // of the first line not given out
  std::size_t searched_ = 0;  // no line break lies between start_ and here
};

}  // namespace tavix

#include <tavix/base/line_splitter.h>

namespace tavix {

void LineSplitter::feed(std::string_view chunk) {
  // Moving the rest only when it is the smaller half keeps the total work linear.
  if (start_ > pending()) {
    buffer_.erase(0, start_);
    searched_ -= start_;
    start_ = 0;
  }
  buffer_ += chunk;
}

std::optional<std::string_view> LineSplitter::next_line() {
  const auto end = buffer_.find('\n', searched_);
  if (end == std::string::npos) {
    searched_ = buffer_.size();
    return std::nullopt;
  }
  auto line = std::string_view(buffer_).substr(start_, end - start_);
  if (line.ends_with('\r')) line.remove_suffix(1);
  start_ = searched_ = end + 1;
  return line;
}

std::string LineSplitter::take_rest() {
  auto rest = buffer_.substr(start_);
  *this = {};
  return rest;
}

}  // namespace tavix

// Open files, pipes and sockets, and waits on them that a deadline or a stop request can end.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include <tavix/base/line_splitter.h>
#include <tavix/base/wait.h>
#include <tavix/os/error.h>

namespace tavix::os {

// Owns a descriptor. Pipes and sockets must be non-blocking for a Wait to bound their reads and writes.
// One thread may read while another writes; close it only when neither does.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int number) : number_(number) {}
  Descriptor(Descriptor&& other) noexcept : number_(other.release()) {}
  Descriptor& operator=(Descriptor&& other) noexcept;
  ~Descriptor() { close(); }

  // Takes what a call such as open() or socket() returned, or its errno.
  static SystemResult<Descriptor> adopt(int result);

  int get() const { return number_; }
  explicit operator bool() const { return number_ >= 0; }
  int release() { return std::exchange(number_, -1); }
  void close();

  // At least one byte and at most `limit`; empty at the end of the stream.
  SystemResult<std::string> read_some(const Wait& wait = {}, std::size_t limit = 64 * 1024) const;
  // Fails with connection_aborted when the stream ends first.
  SystemResult<std::string> read_exactly(std::size_t size, const Wait& wait = {}) const;
  SystemResult<> write_all(std::string_view bytes, const Wait& wait = {}) const;
  // As much as fits without waiting.
  SystemResult<std::size_t> write_some(std::string_view bytes) const;

 private:
  int number_ = -1;
};

// Makes a write to a closed pipe or socket an error instead of the end of the process.
void ignore_broken_pipes();

struct Watch {
  enum class For { Reading, Writing };

  int descriptor = -1;  // a negative one is passed over
  For purpose = For::Reading;
  bool ready = false;  // also when the other end has gone
};

// Returns when at least one is ready.
SystemResult<> wait_for_any(std::span<Watch> watches, const Wait& wait);
SystemResult<> wait_for(Watch watch, const Wait& wait);

// The lines of a stream, as bytes. The descriptor must outlive the reader.
class LineReader {
 public:
  LineReader(const Descriptor& source, std::size_t max_line_size)
      : source_(source), max_line_size_(max_line_size) {}

  // Nothing at the end of the stream; a last line needs no line break. Too long a line is message_size.
  SystemResult<std::optional<std::string>> next(const Wait& wait = {});

 private:
  const Descriptor& source_;
  std::size_t max_line_size_;
  LineSplitter splitter_;
};

}  // namespace tavix::os

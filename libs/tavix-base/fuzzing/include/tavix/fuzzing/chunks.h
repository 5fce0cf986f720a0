// A stream for the fuzz targets' readers, given in chunks of one size as the network might cut it. Each call
// answers the next chunk, and an empty one at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <tavix/base/result.h>

namespace tavix::fuzzing {

class Chunks {
 public:
  Chunks(std::string_view stream, std::size_t size) : rest_(stream), size_(size) {}

  Result<std::string> operator()() {
    const auto chunk = rest_.substr(0, size_);
    rest_.remove_prefix(chunk.size());
    return std::string(chunk);
  }

 private:
  std::string_view rest_;
  std::size_t size_;
};

// The size of the chunks that a target's first byte picks: one byte to sixteen, or 4,096 at once.
inline std::size_t chunk_size_of(std::uint8_t choice) {
  return choice < 128 ? choice % 16 + 1 : 4096;
}

}  // namespace tavix::fuzzing

// Where JSON text needs a closer look, found eight bytes at a time: nearly every byte that is read or written
// passes through here.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace tavix::json {

enum class Beyond { Ascii, Plain };

// How many leading bytes can stand in a JSON string as they are: no quote, backslash or control character,
// and, with Beyond::Ascii, no byte beyond ASCII either.
inline std::size_t plain_prefix_size(std::string_view text, Beyond beyond) {
  constexpr std::uint64_t ones = 0x0101010101010101, high_bits = 0x8080808080808080;
  // Whether any byte is below `limit`, which is at most 0x80.
  const auto any_below = [](std::uint64_t word, std::uint64_t limit) {
    return ((word - ones * limit) & ~word & high_bits) != 0;
  };
  std::size_t size = 0;
  for (; size + sizeof(std::uint64_t) <= text.size(); size += sizeof(std::uint64_t)) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + size, sizeof word);
    if (any_below(word, 0x20) || any_below(word ^ (ones * '"'), 1) || any_below(word ^ (ones * '\\'), 1) ||
        (beyond == Beyond::Ascii && (word & high_bits) != 0)) {
      break;
    }
  }
  for (; size < text.size(); ++size) {
    const auto byte = static_cast<unsigned char>(text[size]);
    if (byte < 0x20 || byte == '"' || byte == '\\' || (beyond == Beyond::Ascii && byte >= 0x80)) break;
  }
  return size;
}

}  // namespace tavix::json

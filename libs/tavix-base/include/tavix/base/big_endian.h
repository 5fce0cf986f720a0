// Numbers as wire formats write them, the most significant byte first.
#pragma once

#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>

namespace tavix {

// From the start of `bytes`, which must be long enough.
template <std::unsigned_integral T>
T read_big_endian(std::string_view bytes) {
  T value = 0;
  for (std::size_t index = 0; index < sizeof(T); ++index) {
    value = static_cast<T>((value << 8) | static_cast<unsigned char>(bytes[index]));
  }
  return value;
}

template <std::unsigned_integral T>
void append_big_endian(std::string& bytes, T value) {
  for (std::size_t index = sizeof(T); index-- > 0;) bytes.push_back(static_cast<char>(value >> (8 * index)));
}

}  // namespace tavix

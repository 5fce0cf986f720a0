#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include <tavix/base/result.h>

namespace tavix {

struct Uuid {
  std::array<std::uint8_t, 16> bytes{};

  // Version 4.
  static Uuid random();
  // The hyphenated form, bare, in braces or behind "urn:uuid:", or 32 digits; in either case.
  static Result<Uuid> parse(std::string_view text);

  // 36 characters, in lower case.
  std::string to_string() const;
  // The 32 digits alone.
  std::string to_digits() const;

  auto operator<=>(const Uuid&) const = default;
};

// The id of a new row or record: a random UUID as text.
std::string new_id();

}  // namespace tavix

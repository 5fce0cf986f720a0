// Moments and calendar days, and their text forms.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavix {

using namespace std::chrono_literals;

using Duration = std::chrono::nanoseconds;
using Timestamp = std::chrono::sys_time<Duration>;
using Date = std::chrono::sys_days;

enum class Fraction {
  Shortest,  // 0, 3, 6 or 9 digits, as the value needs
  None,
  Milliseconds,
  Nanoseconds,  // of one width and losing nothing: such texts sort as the moments do
};

// RFC 3339 in UTC, ending in "Z".
std::string format_timestamp(Timestamp moment, Fraction fraction = Fraction::Shortest);
// RFC 3339 with any offset.
std::optional<Timestamp> parse_timestamp(std::string_view text);

std::int64_t unix_seconds(Timestamp moment);
std::int64_t unix_milliseconds(Timestamp moment);

// How far the user's time zone is ahead of UTC at that moment.
std::chrono::seconds local_offset(Timestamp moment);
// The day in the user's time zone.
Date local_date(Timestamp moment);

// YYYY-MM-DD.
std::string format_date(Date date);
std::optional<Date> parse_date(std::string_view text);

}  // namespace tavix

/*
 * Converts moments and dates to and from text, and to Unix counts and local dates. Parsing runs a
 * Scanner from left to right through the scan functions, which consume their fields in order and
 * go on after a mismatch. Values they return may thus be meaningless until finished() confirms
 * that all fields matched and no text is left. Conversions to coarser units round down, so moments
 * before 1970 land in the right day or second.
 */
#include <ctime>

#include <fmt/core.h>

#include <tavix/base/text.h>
#include <tavix/base/time.h>

namespace tavix {
namespace {

using std::chrono::floor;
using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

// Takes fixed-width fields off the front of a text. After one mismatch it is never finished().
class Scanner {
 public:
  explicit Scanner(std::string_view text) : rest_(text) {}

  bool at_digit() const { return !rest_.empty() && rest_.front() >= '0' && rest_.front() <= '9'; }

  // Needs exactly width digits: "7" for a width of 2 leaves width at 1 and fails. Only the upper
  // bound is checked, so callers must rule out zero where it matters.
  int number(int width, int maximum) {
    int value = 0;
    for (; width > 0 && at_digit(); --width, rest_.remove_prefix(1))
      value = value * 10 + (rest_.front() - '0');
    ok_ = ok_ && width == 0 && value <= maximum;
    return value;
  }

  // A mismatch consumes nothing and doesn't count as a failure, which suits optional parts.
  // expect() is the strict form.
  bool skip(std::string_view one_of) {
    if (rest_.empty() || !one_of.contains(rest_.front())) return false;
    rest_.remove_prefix(1);
    return true;
  }

  void skip_blanks() {
    while (skip(" \t\r\n")) {
    }
  }

  // Letters in either case.
  bool skip_word(std::string_view word) {
    const bool matches = text::equals_ignoring_ascii_case(rest_.substr(0, word.size()), word);
    if (matches) rest_.remove_prefix(word.size());
    return matches;
  }

  void expect(std::string_view one_of) { ok_ = skip(one_of) && ok_; }
  void require(bool condition) { ok_ = ok_ && condition; }
  bool finished() const { return ok_ && rest_.empty(); }

 private:
  std::string_view rest_;
  bool ok_ = true;
};

Date scan_date(Scanner& scanner) {
  const std::chrono::year year(scanner.number(4, 9999));
  scanner.expect("-");
  const std::chrono::month month(scanner.number(2, 12));
  scanner.expect("-");
  const auto date = year / month / scanner.number(2, 31);
  // Catches what the field limits let through, such as month 00 or February 30. The default date
  // returned then is only a placeholder, as the scan has already failed.
  scanner.require(date.ok());
  return date.ok() ? Date(date) : Date();
}

minutes scan_hours_and_minutes(Scanner& scanner) {
  // The hour is read in its own statement because the operands of + may be evaluated in either
  // order.
  const hours hour(scanner.number(2, 23));
  scanner.expect(":");
  return hour + minutes(scanner.number(2, 59));
}

Duration scan_fraction(Scanner& scanner) {
  Duration fraction{};
  if (!scanner.skip(".")) return fraction;
  scanner.require(scanner.at_digit());
  // Each digit is worth a tenth of the one before: ".25" adds 200ms and 50ms. Once the unit has
  // shrunk to zero, further digits are consumed but add nothing.
  for (Duration unit = 100ms; scanner.at_digit(); unit /= 10) fraction += unit * scanner.number(1, 9);
  return fraction;
}

// Blanks around the offset and "UTC" for "Z" are accepted too, as hand-edited files have them.
minutes scan_offset(Scanner& scanner) {
  scanner.skip_blanks();
  minutes offset{};
  if (scanner.skip("-")) {
    offset = -scan_hours_and_minutes(scanner);
  } else if (!scanner.skip("Zz") && !scanner.skip_word("UTC")) {
    scanner.expect("+");
    offset = scan_hours_and_minutes(scanner);
  }
  scanner.skip_blanks();
  return offset;
}

std::size_t fraction_digits(Duration part, Fraction fraction) {
  switch (fraction) {
    case Fraction::None: return 0;
    case Fraction::Milliseconds: return 3;
    case Fraction::Nanoseconds: return 9;
    case Fraction::Shortest: break;
  }
  if (part == 0ns) return 0;
  // Picks the shortest of 3, 6 or 9 digits that loses nothing: 1500us is not whole milliseconds
  // but is whole microseconds, so it gets 6.
  if (part % 1ms == 0ns) return 3;
  return part % 1us == 0ns ? 6 : 9;
}

}  // namespace

std::string format_timestamp(Timestamp moment, Fraction fraction) {
  const auto day = floor<std::chrono::days>(moment);
  const std::chrono::hh_mm_ss time(moment - day);
  auto text = fmt::format("{}T{:02}:{:02}:{:02}", format_date(day), time.hours().count(),
                          time.minutes().count(), time.seconds().count());
  if (const auto digits = fraction_digits(time.subseconds(), fraction); digits > 0) {
    // Pads to nine digits before cutting, so 5ms becomes ".005000000" and then ".005". Extra
    // digits are cut off, not rounded.
    text += fmt::format(".{:09}", time.subseconds().count()).substr(0, digits + 1);
  }
  return text + 'Z';
}

std::optional<Timestamp> parse_timestamp(std::string_view text) {
  Scanner scanner(text);
  std::chrono::sys_seconds moment = scan_date(scanner);
  scanner.expect("Tt ");
  moment += scan_hours_and_minutes(scanner);
  scanner.expect(":");
  // Allows 60 for a leap second, which rolls over into the next minute.
  moment += seconds(scanner.number(2, 60));
  const auto fraction = scan_fraction(scanner);
  // The offset is local time minus UTC, so it is subtracted: 12:00+02:00 becomes 10:00Z.
  moment -= scan_offset(scanner);

  // The range is checked in whole seconds, before adding the fraction converts to the finer
  // Duration, where a distant year would overflow. The spare day leaves room for the fraction.
  constexpr auto reach = floor<seconds>(Duration::max()) - 24h;
  if (!scanner.finished() || std::chrono::abs(moment.time_since_epoch()) > reach) return std::nullopt;
  return moment + fraction;
}

std::int64_t unix_seconds(Timestamp moment) {
  return floor<seconds>(moment.time_since_epoch()).count();
}

std::int64_t unix_milliseconds(Timestamp moment) {
  return floor<std::chrono::milliseconds>(moment.time_since_epoch()).count();
}

seconds local_offset(Timestamp moment) {
  const std::time_t since_epoch = unix_seconds(moment);
  std::tm local{};
  // The offset is the one in force at that moment, so it can change with daylight saving. If the
  // conversion fails, UTC is used.
  return seconds(localtime_r(&since_epoch, &local) ? local.tm_gmtoff : 0);
}

Date local_date(Timestamp moment) {
  // Shifting before rounding gives the local day: 23:30 UTC at two hours ahead falls on the next
  // date.
  return floor<std::chrono::days>(moment + local_offset(moment));
}

std::string format_date(Date date) {
  const std::chrono::year_month_day parts(date);
  return fmt::format("{:04}-{:02}-{:02}", int{parts.year()}, unsigned{parts.month()}, unsigned{parts.day()});
}

std::optional<Date> parse_date(std::string_view text) {
  Scanner scanner(text);
  const auto date = scan_date(scanner);
  if (!scanner.finished()) return std::nullopt;
  return date;
}

}  // namespace tavix

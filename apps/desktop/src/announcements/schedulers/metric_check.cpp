/*
 * Turns a model's answer about a text into a value that the text itself supports.
 * evaluate_extraction parses the answer, has stands_in find the quoted numbers in the source, and
 * then either keeps a single number as printed or calculates from several. evaluate_target
 * compares such a value with a goal's target. Both keep no state and report failure as an empty
 * optional, whatever the reason.
 */
#include "announcements/schedulers/metric_check.h"

#include <cmath>
#include <numeric>
#include <vector>

#include <tavix/base/text.h>
#include <tavix/json/record.h>

#include "announcements/plan/answer_text.h"

namespace tavix::announcements {
namespace {

constexpr std::size_t max_quote_bytes = 240;
constexpr std::size_t max_number_bytes = 64;
constexpr std::size_t max_evidence_bytes = 1500;

struct Operand {
  std::string quote;
  std::string number;

  static constexpr bool deny_unknown_fields = true;
  static constexpr auto fields = json::fields("quote", &Operand::quote, "number", &Operand::number);
};

struct Extraction {
  std::string operation;
  std::vector<Operand> inputs;

  static constexpr bool deny_unknown_fields = true;
  static constexpr auto fields = json::fields("operation", &Extraction::operation,  //
                                              "inputs", &Extraction::inputs);
};

std::optional<double> read_finite(std::string_view number) {
  const auto value = text::parse_double(number);
  return value && std::isfinite(*value) ? value : std::nullopt;
}

std::string_view without_percent_sign(std::string_view number) {
  return text::strip_suffix(number, "%").value_or(number);
}

// Given the two characters next to a number on one side, the nearer one first.
bool continues_number(char next, char beyond) {
  const auto is_digit = [](char character) { return character >= '0' && character <= '9'; };
  // A point or comma belongs to the number if a digit lies beyond it: 32 is whole in "32, then"
  // but not in "32,5". A sign or percent sign belongs to it in any case, so 32 is refused in "-32"
  // and in "32%".
  if (next == '.' || next == ',') return is_digit(beyond);
  return is_digit(next) || next == '%' || next == '+' || next == '-';
}

// The neighbours are those in the source, so a quote cannot cut a number short.
bool is_whole_token(std::string_view source, std::size_t start, std::size_t end) {
  const auto before = [&](std::size_t steps) { return start >= steps ? source[start - steps] : ' '; };
  const auto after = [&](std::size_t steps) {
    return end + steps < source.size() ? source[end + steps] : ' ';
  };
  return !continues_number(before(1), before(2)) && !continues_number(after(0), after(1));
}

std::vector<std::size_t> occurrences(std::string_view whole, std::string_view part) {
  std::vector<std::size_t> offsets;
  // The search resumes after the match, so matches do not overlap. An empty part would match at
  // the same place without end, so the caller must rule it out.
  for (auto at = whole.find(part); at != std::string_view::npos; at = whole.find(part, at + part.size())) {
    offsets.push_back(at);
  }
  return offsets;
}

bool stands_in(std::string_view source, const Operand& operand) {
  if (!is_filled(operand.quote, max_quote_bytes) || !is_filled(operand.number, max_number_bytes))
    return false;
  const auto offsets = occurrences(operand.quote, operand.number);
  // One place with a whole token is enough. With the quote "Orders: 32" and the source "Orders:
  // 320, Orders: 32", the first match fails on the 0 that follows and the second succeeds.
  for (const auto quote_start : occurrences(source, operand.quote)) {
    for (const auto offset : offsets) {
      const auto start = quote_start + offset;
      if (is_whole_token(source, start, start + operand.number.size())) return true;
    }
  }
  return false;
}

// A direct reading is kept as printed, with its comma or percent sign.
std::optional<std::string> direct_value(const std::vector<Operand>& inputs) {
  if (inputs.size() != 1) return std::nullopt;
  const auto& number = inputs.front().number;
  // The comma becomes a point for this test alone: "12,5%" is read as 12.5 and returned as
  // "12,5%".
  if (!read_finite(text::replace_all(without_percent_sign(number), ",", "."))) return std::nullopt;
  return number;
}

std::optional<double> calculate(std::string_view operation, const std::vector<double>& values) {
  if (operation == "sum" && values.size() >= 2) return std::accumulate(values.begin(), values.end(), 0.0);
  if (values.size() != 2) return std::nullopt;
  if (operation == "difference") return values[0] - values[1];
  // The zero check follows the difference, so 5 - 0 gives 5, while ratio and percent have no value
  // over zero.
  if (values[1] == 0) return std::nullopt;
  if (operation == "ratio") return values[0] / values[1];
  if (operation == "percent") return 100 * values[0] / values[1];
  return std::nullopt;
}

// Only plain numbers are calculated with: a comma may be a decimal point as well as a thousands separator.
std::optional<std::string> computed_value(const Extraction& extraction) {
  std::vector<double> values;
  for (const auto& operand : extraction.inputs) {
    const auto value = read_finite(operand.number);
    if (!value) return std::nullopt;
    values.push_back(*value);
  }
  const auto result = calculate(extraction.operation, values);
  // Finite inputs can still overflow, as 1e308 + 1e308 does.
  if (!result || !std::isfinite(*result)) return std::nullopt;

  const auto rounded = fmt::format("{:.4f}", *result);
  // The zeros go first and then the point: 25.0000 becomes "25." and then "25", and 100.0000 keeps
  // its own zeros because the point stops the trimming. A tiny negative such as -0.00001 is
  // rounded to "-0.0000" and ends as "0".
  const auto digits = text::trim_end(text::trim_end(rounded, "0"), ".");
  return fmt::format("{}{}", digits == "-0" ? "0" : digits, extraction.operation == "percent" ? "%" : "");
}

}  // namespace

std::optional<Measurement> evaluate_extraction(std::string_view answer, const SourceText& source) {
  const auto extraction = json::read<Extraction>(strip_json_fence(answer));
  if (!extraction) return std::nullopt;
  std::vector<std::string_view> quotes;
  for (const auto& operand : extraction->inputs) {
    if (!stands_in(source.text, operand)) return std::nullopt;
    quotes.push_back(operand.quote);
  }
  // An empty input list passes the loop above but gives no value here, and neither does an unknown
  // operation.
  auto value =
      extraction->operation == "direct" ? direct_value(extraction->inputs) : computed_value(*extraction);
  auto evidence = fmt::format("{} · {} · {}", source.label, extraction->operation, text::join(quotes, " / "));
  // Long evidence discards the measurement instead of being cut: seven quotes of 240 bytes make
  // 1680 already.
  if (!value || evidence.size() > max_evidence_bytes) return std::nullopt;
  return Measurement{std::move(*value), std::move(evidence)};
}

std::optional<bool> evaluate_target(std::string_view target, std::string_view value) {
  const auto halves = text::split_once(text::trim(target), " ");
  if (!halves) return std::nullopt;
  const auto comparison = halves->before;
  const auto number = text::trim(halves->after);
  // A percentage is compared with a percentage alone: "25" against ">= 25%" has no answer, rather
  // than a false one.
  if (number.ends_with('%') != value.ends_with('%')) return std::nullopt;

  const auto wanted = read_finite(without_percent_sign(number));
  const auto measured = read_finite(without_percent_sign(value));
  if (!wanted || !measured) return std::nullopt;
  if (comparison == "<") return *measured < *wanted;
  if (comparison == "<=") return *measured <= *wanted;
  if (comparison == "=") return *measured == *wanted;
  if (comparison == ">=") return *measured >= *wanted;
  if (comparison == ">") return *measured > *wanted;
  return std::nullopt;
}

}  // namespace tavix::announcements

// The arithmetic of metrics. A model only points at figures; every value is taken from the source's own
// text or computed here.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavix::announcements {

struct SourceText {
  std::string label;  // names the source in the evidence
  std::string text;
};

struct Measurement {
  std::string value;
  std::string evidence;
};

// Reads an answer such as {"operation":"direct","inputs":[{"quote":"Orders: 32","number":"32"}]}. Gives
// nothing unless each quote stands in the source word for word, with its number as a whole token.
std::optional<Measurement> evaluate_extraction(std::string_view answer, const SourceText& source);

// Whether the value meets a target such as ">= 25%". Nothing when the two cannot be compared.
std::optional<bool> evaluate_target(std::string_view target, std::string_view value);

}  // namespace tavix::announcements

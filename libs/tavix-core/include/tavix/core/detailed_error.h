#pragma once

#include <string>
#include <utility>

#include <fmt/core.h>

#include <tavix/base/result.h>

namespace tavix::core {

// An error whose text is a fixed phrase around one detail, and which keeps that detail apart for callers
// that word it differently. Each case is made by a named function: fail(ModelError::rejected("no model")).
template <typename Kind>
class DetailedError : public ErrorOf<Kind> {
 public:
  const std::string& detail() const { return detail_; }

  // Public so that the named functions of a derived class can inherit it; `phrase` holds the "{}".
  DetailedError(Kind kind, fmt::string_view phrase, std::string detail)
      : ErrorOf<Kind>(kind, fmt::vformat(phrase, fmt::make_format_args(detail))),
        detail_(std::move(detail)) {}
  // Another module's error in its own words, as a kind of this one.
  template <typename OtherKind>
  DetailedError(Kind kind, const DetailedError<OtherKind>& same_words)
      : ErrorOf<Kind>(kind, same_words.message()), detail_(same_words.detail()) {}

 private:
  std::string detail_;
};

}  // namespace tavix::core

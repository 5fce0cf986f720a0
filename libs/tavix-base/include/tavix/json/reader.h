#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <tavix/base/function_ref.h>
#include <tavix/base/result.h>
#include <tavix/json/value.h>

namespace tavix::json {

inline constexpr std::size_t max_depth = 128;

// A position in JSON text or in a Value, from which a codec takes exactly one value. Codecs are written
// against this, so each reads both sources with the same rules and the same error texts.
class Reader {
 public:
  // The kind of the next value, without taking it.
  virtual Result<Kind> peek() = 0;
  // The next value, whatever it is.
  virtual Result<Value> take() = 0;
  // Passes over the next value, with the same checks as take(), for what the caller has no use for.
  virtual Result<> skip();
  // For a next value of that kind: calls back once for each element or member, which the callback takes.
  virtual Result<> each_element(FunctionRef<Result<>()> read_element) = 0;
  virtual Result<> each_member(FunctionRef<Result<>(std::string_view key)> read_member) = 0;

  // A failure here; from text, it ends with the line and column.
  virtual std::unexpected<Error> fail(std::string message) const = 0;
  // The failure for an array of `length` elements that stands for a record with fewer fields.
  virtual std::unexpected<Error> fail_surplus(std::size_t length) const = 0;

  // Takes the next value, which must be of `kind`; `expected` names it in the error ("a string").
  Result<Value> take(Kind kind, std::string_view expected);
  // Fails with "invalid type: …" unless the next value is of `kind`; takes nothing otherwise.
  Result<> require(Kind kind, std::string_view expected);

 protected:
  ~Reader() = default;
};

using ReadFunction = FunctionRef<Result<>(Reader&)>;

// Runs `read` over the text, which must hold nothing else, or over the value.
Result<> with_reader(std::string_view text, ReadFunction read);
Result<> with_value_reader(const Value& value, ReadFunction read);

// How errors name a value that was not expected: null, integer `5`, string "x", sequence, map.
std::string describe(const Value& value);

}  // namespace tavix::json

// What nearly every test needs.
#pragma once

#include <ostream>
#include <stdexcept>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <tavix/base/function_ref.h>
#include <tavix/base/result.h>
#include <tavix/base/time.h>
#include <tavix/json/value.h>

namespace tavix::json {
void PrintTo(const Value& value, std::ostream* stream);
}

namespace tavix::test {

// How long a test waits for what should happen at once. Generous: it costs time only when the test fails.
inline constexpr Duration patience = 60s;

// The value; a failure ends the test with its text.
template <typename T, typename E>
T must(Result<T, E> result) {
  if (!result) throw std::runtime_error("unexpected failure: " + result.error().message());
  return detail::take_value(result);
}

// The failure's text, for comparing.
template <typename T, typename E>
std::string error_of(const Result<T, E>& result) {
  return result ? "(no error)" : result.error().message();
}

json::Value parse_json(std::string_view text);
// Of a credential file, {service: {entry: secret}}, the same with every entry locked, as a keyring is
// after a restart until the person logs in.
std::string with_every_entry_locked(std::string_view credentials);

// Polls until `condition` holds; false when it still does not after `limit`.
[[nodiscard]] bool eventually(FunctionRef<bool()> condition, Duration limit = patience);

}  // namespace tavix::test

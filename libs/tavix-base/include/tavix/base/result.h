// Errors are values. A function that can fail returns Result<T>, makes its failure with fail() and
// passes on a callee's with TRY:
//
//   Result<Bot> load_bot(const Path& file) {
//     const auto text = TRY(os::read_file(file).context("failed to read the bot: "));
//     if (text.empty()) return fail("{} is empty", file.string());
//     return json::read<Bot>(text);
//   }
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <fmt/core.h>

namespace tavix {

// A failure, as the text that a person or the log is shown.
class Error {
 public:
  explicit Error(std::string message) : message_(std::move(message)) {}

  const std::string& message() const { return message_; }

  // The same failure with `prefix` in front of its text.
  Error prefixed(std::string_view prefix) const;

  bool operator==(const Error&) const = default;

 private:
  std::string message_;
};

// The failure of a module whose callers tell a closed set of cases apart. TRY turns it into a plain
// Error where the caller does not care which.
template <typename Kind>
class ErrorOf : public Error {
 public:
  ErrorOf(Kind kind, std::string message) : Error(std::move(message)), kind_(kind) {}

  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

// std::expected, which the compiler does not let a caller drop unseen.
template <typename T = void, typename E = Error>
class [[nodiscard]] Result : public std::expected<T, E> {
 public:
  using std::expected<T, E>::expected;

  // Puts `prefix` in front of a failure's text.
  Result<T> context(std::string_view prefix) && {
    if (!this->has_value()) return std::unexpected(this->error().prefixed(prefix));
    return std::move(*this).template success<Error>();
  }

  // Replaces a failure with `message`, for causes that must not or need not be shown.
  Result<T> or_fail(std::string_view message) && {
    if (!this->has_value()) return std::unexpected(Error(std::string(message)));
    return std::move(*this).template success<Error>();
  }

  // Replaces a failure with what `convert` makes of it.
  template <typename Convert, typename F = std::invoke_result_t<Convert, E>>
  Result<T, F> map_error(Convert convert) && {
    if (!this->has_value()) return std::unexpected(convert(std::move(this->error())));
    return std::move(*this).template success<F>();
  }

  // The value, or nothing after a failure.
  auto ok() && { return this->has_value() ? std::optional<T>(std::move(**this)) : std::nullopt; }

  // Says that a failure does not matter here.
  void ignore() const {}

 private:
  template <typename F>
  Result<T, F> success() && {
    if constexpr (std::is_void_v<T>) {
      return {};
    } else {
      return std::move(**this);
    }
  }
};

template <typename T>
inline constexpr bool is_result = false;
template <typename T, typename E>
inline constexpr bool is_result<Result<T, E>> = true;

std::unexpected<Error> fail(std::string_view message);

template <typename... Arguments>
  requires(sizeof...(Arguments) > 0)
std::unexpected<Error> fail(fmt::format_string<Arguments...> format, Arguments&&... arguments) {
  return fail(fmt::vformat(format, fmt::make_format_args(arguments...)));
}

template <typename Kind>
  requires std::is_enum_v<Kind>
std::unexpected<ErrorOf<Kind>> fail(Kind kind, std::string message) {
  return std::unexpected(ErrorOf<Kind>(kind, std::move(message)));
}

template <typename E>
  requires std::is_base_of_v<Error, E>
std::unexpected<E> fail(E error) {
  return std::unexpected(std::move(error));
}

namespace detail {

template <typename T, typename E>
T take_value(std::expected<T, E>& result) {
  if constexpr (!std::is_void_v<T>) return std::move(*result);
}

}  // namespace detail
}  // namespace tavix

// The value of a Result; after a failure, returns that failure from the enclosing function.
// Two traps of the statement expression behind it: a view into the value must not outlive the full
// expression, and g++ 12 leaks the members already made when it returns from inside a braced
// initializer, so give the value a name first.
#define TRY(...)                                               \
  ({                                                           \
    auto tried_result = (__VA_ARGS__);                         \
    if (!tried_result.has_value()) [[unlikely]]                \
      return std::unexpected(std::move(tried_result.error())); \
    ::tavix::detail::take_value(tried_result);                 \
  })

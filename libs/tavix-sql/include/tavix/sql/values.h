// How C++ values become statement parameters, and how rows become C++ values.
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include <tavix/json/record.h>

struct sqlite3_stmt;

namespace tavix::sql {

struct Blob {
  std::string_view bytes;
};

// One bound value. It only views text, so it lives for one call. An absent optional is NULL, a named
// enum its name, a Timestamp text that sorts; for a JSON column pass json::write(value).
class Parameter {
 public:
  Parameter(std::nullopt_t) {}
  template <std::integral T>
  Parameter(T integer) : type_(Type::Integer), integer_(static_cast<std::int64_t>(integer)) {}
  Parameter(double real) : type_(Type::Real), real_(real) {}
  Parameter(std::string_view text) : type_(Type::Text), viewed_(text) {}
  Parameter(const std::string& text) : Parameter(std::string_view(text)) {}
  Parameter(const char* text) : Parameter(std::string_view(text)) {}
  Parameter(Blob blob) : type_(Type::Blob), viewed_(blob.bytes) {}
  Parameter(Timestamp moment);
  Parameter(const Uuid& uuid);
  template <NamedEnum E>
  Parameter(E value) : Parameter(name_of(value)) {}
  template <typename T>
  Parameter(const std::optional<T>& value) : Parameter(value ? Parameter(*value) : Parameter(std::nullopt)) {}

  // SQLite's result code.
  int bind(sqlite3_stmt* statement, int index) const;

 private:
  enum class Type { Null, Integer, Real, Text, OwnedText, Blob };

  Type type_ = Type::Null;
  std::int64_t integer_ = 0;
  double real_ = 0;
  std::string_view viewed_;
  std::string owned_;
};

// The current row of a statement, read column by column from the left.
class Row {
 public:
  explicit Row(sqlite3_stmt* statement) : statement_(statement) {}

  // Reads the next columns into the targets. A target is a number, a bool, a std::string (text or
  // blob), a named enum, a Timestamp, a Uuid or a std::optional of one; any other type is read from
  // JSON text. NULL, or a value of another kind, fails.
  template <typename... Targets>
  Result<> read(Targets&... targets) {
    Result<> result;
    (void)((result = read_column(targets), ++column_, result) && ...);
    return result;
  }

  // The whole row as T, which is, in this order of preference: a type with `static Result<T>
  // from_row(Row&)`; a tuple or pair; a record, whose fields stand in the order of the columns; or one
  // column.
  template <typename T>
  Result<T> as() {
    if constexpr (requires { T::from_row(*this); }) {
      return T::from_row(*this);
    } else {
      T value{};
      TRY(read_whole(value));
      TRY(require_end());
      return value;
    }
  }

 private:
  template <typename T>
  Result<> read_whole(T& value) {
    if constexpr (requires { std::tuple_size<T>::value; }) {
      return std::apply([&](auto&... members) { return read(members...); }, value);
    } else if constexpr (json::Record<T>) {
      Result<> result;
      T::fields.each([&](const auto& field) {
        if (result) result = read(value.*field.member);
      });
      return result;
    } else {
      return read(value);
    }
  }

  template <typename T>
  Result<> read_column(std::optional<T>& target) const {
    if (!is_null()) return read_column(target.emplace());
    target.reset();
    return {};
  }

  template <typename T>
  Result<> read_column(T& target) const {
    if constexpr (std::integral<T>) {
      const auto number = TRY(integer());
      if constexpr (!std::same_as<T, bool>) {
        if (!std::in_range<T>(number)) return fail_column("the number is out of range");
      }
      target = static_cast<T>(number);
    } else if constexpr (std::floating_point<T>) {
      target = static_cast<T>(TRY(real()));
    } else if constexpr (std::same_as<T, std::string>) {
      target = TRY(text());
    } else {
      constexpr bool is_bare_text = NamedEnum<T> || std::same_as<T, Timestamp> || std::same_as<T, Uuid>;
      const auto stored = TRY(text());
      auto value = is_bare_text ? json::from_value<T>(stored) : json::read<T>(stored);
      if (!value) return fail_column(value.error().message());
      target = std::move(*value);
    }
    return {};
  }

  bool is_null() const;
  Result<std::int64_t> integer() const;
  Result<double> real() const;
  Result<std::string_view> text() const;
  Result<> require_end() const;
  int type() const;
  std::unexpected<Error> fail_column(std::string_view cause) const;

  sqlite3_stmt* statement_;
  int column_ = 0;
};

}  // namespace tavix::sql

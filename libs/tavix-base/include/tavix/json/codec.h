// How C++ types are read from and written as JSON. Include record.h rather than this.
//
// Built in: bool, integers, float, double, std::string, std::optional, std::vector, maps by string,
// std::pair (an array of two), named enums, Uuid, Timestamp, Value and records. A type with a form
// of its own, such as a tagged union, specialises Codec with the same three functions.
#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tavix/base/enum_names.h>
#include <tavix/base/time.h>
#include <tavix/base/uuid.h>
#include <tavix/json/reader.h>
#include <tavix/json/typescript.h>
#include <tavix/json/value.h>
#include <tavix/json/writer.h>

namespace tavix::json {

template <typename T>
struct Codec;

// Reads the variant's name of an enum or tagged union, given as "Name" or as {"Name": null}.
Result<std::size_t> read_variant(Reader& reader, std::span<const std::string_view> names);
// The failure for a `what` ("variant", "field") that is none of `names`.
std::unexpected<Error> fail_unknown(const Reader& reader, std::string_view what, std::string_view found,
                                    std::span<const std::string_view> names);

namespace detail {

template <typename T>
constexpr std::string_view cpp_type_name() {
  std::string_view name = __PRETTY_FUNCTION__;
  name.remove_prefix(name.find("T = ") + 4);
  return name.substr(0, name.find_first_of(";]"));
}

// What errors and TypeScript call a type: its `json_name`, or else its own name.
template <typename T>
constexpr std::string_view type_name() {
  if constexpr (requires { T::json_name; }) {
    return T::json_name;
  } else {
    return cpp_type_name<T>().substr(cpp_type_name<T>().rfind(':') + 1);
  }
}

Result<Value> read_integer(Reader& reader, bool is_signed, int bits);
Result<> read_pair(Reader& reader, ReadFunction first, ReadFunction second);
std::string union_of(std::span<const std::string_view> names);

}  // namespace detail

// NOLINTBEGIN(bugprone-macro-parentheses): the argument is a type, which parentheses would break.
#define TAVIX_DECLARE_CODEC(Type)                         \
  template <>                                             \
  struct Codec<Type> {                                    \
    static Result<> read(Reader& reader, Type& value);    \
    static void write(Writer& writer, const Type& value); \
    static std::string typescript(TypeScript& types);     \
  }
// NOLINTEND(bugprone-macro-parentheses)

TAVIX_DECLARE_CODEC(bool);
TAVIX_DECLARE_CODEC(float);
TAVIX_DECLARE_CODEC(double);
TAVIX_DECLARE_CODEC(std::string);
TAVIX_DECLARE_CODEC(Uuid);
TAVIX_DECLARE_CODEC(Timestamp);
TAVIX_DECLARE_CODEC(Value);

template <std::integral T>
struct Codec<T> {
  using Widest = std::conditional_t<std::is_signed_v<T>, std::int64_t, std::uint64_t>;

  static Result<> read(Reader& reader, T& value) {
    const auto number = TRY(detail::read_integer(reader, std::is_signed_v<T>, sizeof(T) * 8));
    value = std::is_signed_v<T> ? static_cast<T>(*number.as_int()) : static_cast<T>(*number.as_unsigned());
    return {};
  }
  static void write(Writer& writer, T value) { writer.integer(static_cast<Widest>(value)); }
  static std::string typescript(TypeScript&) { return "number"; }
};

template <NamedEnum E>
struct Codec<E> {
  static constexpr auto cases = enum_names(E{});
  static constexpr auto case_names = [] {
    std::array<std::string_view, cases.size()> result;
    for (std::size_t index = 0; index < cases.size(); ++index) result[index] = cases[index].name;
    return result;
  }();

  static Result<> read(Reader& reader, E& value) {
    value = cases[TRY(read_variant(reader, case_names))].value;
    return {};
  }
  static void write(Writer& writer, E value) { writer.string(name_of(value)); }
  static std::string typescript(TypeScript&) { return detail::union_of(case_names); }
};

template <typename T>
struct Codec<std::optional<T>> {
  static Result<> read(Reader& reader, std::optional<T>& value) {
    if (TRY(reader.peek()) != Kind::Null) return Codec<T>::read(reader, value.emplace());
    TRY(reader.take());
    value.reset();
    return {};
  }
  static void write(Writer& writer, const std::optional<T>& value) {
    value ? Codec<T>::write(writer, *value) : writer.null();
  }
  static std::string typescript(TypeScript& types) { return Codec<T>::typescript(types) + " | null"; }
};

template <typename T>
struct Codec<std::vector<T>> {
  static Result<> read(Reader& reader, std::vector<T>& values) {
    TRY(reader.require(Kind::Array, "a sequence"));
    values.clear();
    return reader.each_element([&] { return Codec<T>::read(reader, values.emplace_back()); });
  }
  static void write(Writer& writer, const std::vector<T>& values) {
    writer.begin_array();
    for (const auto& value : values) Codec<T>::write(writer, value);
    writer.end_array();
  }
  static std::string typescript(TypeScript& types) { return "Array<" + Codec<T>::typescript(types) + ">"; }
};

template <typename T, typename Order>
struct Codec<std::map<std::string, T, Order>> {
  using Map = std::map<std::string, T, Order>;

  static Result<> read(Reader& reader, Map& values) {
    TRY(reader.require(Kind::Object, "a map"));
    values.clear();
    return reader.each_member([&](std::string_view key) {
      return Codec<T>::read(reader, values.insert_or_assign(std::string(key), T{}).first->second);
    });
  }
  static void write(Writer& writer, const Map& values) {
    writer.begin_object();
    for (const auto& [key, value] : values) {
      writer.key(key);
      Codec<T>::write(writer, value);
    }
    writer.end_object();
  }
  static std::string typescript(TypeScript& types) {
    return "Record<string, " + Codec<T>::typescript(types) + ">";
  }
};

template <typename A, typename B>
struct Codec<std::pair<A, B>> {
  static Result<> read(Reader& reader, std::pair<A, B>& pair) {
    return detail::read_pair(
        reader, [&](Reader& from) { return Codec<A>::read(from, pair.first); },
        [&](Reader& from) { return Codec<B>::read(from, pair.second); });
  }
  static void write(Writer& writer, const std::pair<A, B>& pair) {
    writer.begin_array();
    Codec<A>::write(writer, pair.first);
    Codec<B>::write(writer, pair.second);
    writer.end_array();
  }
  static std::string typescript(TypeScript& types) {
    return "[" + Codec<A>::typescript(types) + ", " + Codec<B>::typescript(types) + "]";
  }
};

template <typename T>
Result<T> read(std::string_view text) {
  T value{};
  TRY(with_reader(text, [&](Reader& reader) { return Codec<T>::read(reader, value); }));
  return value;
}

template <typename T>
Result<T> from_value(const Value& source) {
  T value{};
  TRY(with_value_reader(source, [&](Reader& reader) { return Codec<T>::read(reader, value); }));
  return value;
}

template <typename T>
std::string write(const T& value, Layout layout = Layout::Compact) {
  Writer writer(layout);
  Codec<T>::write(writer, value);
  return std::move(writer).take();
}

// As a free value, whose keys are sorted. What nests deeper than the reader allows becomes null.
template <typename T>
Value to_value(const T& value) {
  return parse(write(value)).value_or(Value());
}

}  // namespace tavix::json

// Free-form JSON, for what has no fixed layout: tool arguments, schemas, other programs' messages.
// Records with known keys are in record.h.
//
// Looking into a value never fails or throws; what is not there reads as null:
//
//   const json::Value request = json::Object{{"model", model}, {"stop", json::Array{"a", "b"}}};
//   std::optional<std::string_view> text = reply["choices"].at(0)["text"].as_string();
#pragma once

#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <tavix/base/result.h>

namespace tavix::json {

class Value;
using Array = std::vector<Value>;
// Keys are written in ascending byte order.
using Object = std::map<std::string, Value, std::less<>>;

enum class Kind { Null, Boolean, Number, String, Array, Object };

class Value {
 public:
  Value();
  Value(std::nullptr_t);
  // A template, so that no pointer turns into a boolean.
  template <std::same_as<bool> T>
  Value(T boolean) : Value() {
    set_boolean(boolean);
  }
  template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>)
  Value(T integer) : Value() {
    set_integer(static_cast<std::conditional_t<std::is_signed_v<T>, std::int64_t, std::uint64_t>>(integer));
  }
  // A number that is not finite becomes null.
  Value(double number);
  Value(std::string text);
  Value(std::string_view text);
  Value(const char* text);
  Value(Array elements);
  Value(Object members);
  template <std::same_as<std::string> T>
  Value(const std::vector<T>& texts) : Value(Array(texts.begin(), texts.end())) {}
  template <typename T>
  Value(const std::optional<T>& value) : Value(value ? Value(*value) : Value()) {}

  Value(const Value&);
  Value(Value&&) noexcept;
  Value& operator=(const Value&);
  Value& operator=(Value&&) noexcept;
  ~Value();

  Kind kind() const;
  bool is_null() const { return kind() == Kind::Null; }
  bool is_string() const { return kind() == Kind::String; }
  bool is_array() const { return kind() == Kind::Array; }
  bool is_object() const { return kind() == Kind::Object; }

  // Each gives nothing for a value of another kind. 1.0 is not an integer; any number is a double.
  std::optional<bool> as_bool() const;
  std::optional<std::int64_t> as_int() const;
  std::optional<std::uint64_t> as_unsigned() const;
  std::optional<double> as_double() const;
  std::optional<std::string_view> as_string() const;
  const Array* as_array() const;
  Array* as_array();
  const Object* as_object() const;
  Object* as_object();

  // A copy of the text, or `fallback` when this is no string.
  std::string string_or(std::string_view fallback = {}) const;
  // Empty for a value of another kind.
  std::span<const Value> elements() const;
  const Object& members() const;

  // Null when there is no such member or element.
  const Value& operator[](std::string_view key) const;
  const Value& at(std::size_t index) const;
  // Tells a missing member from a null one.
  const Value* find(std::string_view key) const;
  Value* find(std::string_view key);

  // These first make this value an empty object or array if it is anything else.
  void set(std::string key, Value value);
  void push_back(Value value);

  // Compact text. Bytes that are not UTF-8 are written as U+FFFD.
  std::string dump() const;

  bool operator==(const Value& other) const;

 private:
  void set_boolean(bool boolean);
  void set_integer(std::int64_t integer);
  void set_integer(std::uint64_t integer);

  // std::uint64_t holds only what std::int64_t cannot, so that equal integers compare equal.
  std::variant<std::monostate, bool, std::int64_t, std::uint64_t, double, std::string, Array, Object> data_;
};

// Strict: valid UTF-8, at most 128 levels, nothing after the value. Of a repeated key the last stands.
Result<Value> parse(std::string_view text);

}  // namespace tavix::json

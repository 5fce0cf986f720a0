/*
 * Holds one JSON value as a variant and gives typed access to it. The as_ methods answer with an
 * empty optional or a null pointer when the kind does not fit, and the lookups built on them fall
 * back to a shared null or an empty container, so reading never changes a value. The methods that
 * write instead turn the value into the kind they need. Whole numbers are kept apart from doubles,
 * so that their digits survive.
 */
#include <cmath>
#include <utility>

#include <tavix/json/value.h>
#include <tavix/json/writer.h>

namespace tavix::json {
namespace {

const Value& null_value() {
  static const Value null;
  return null;
}

}  // namespace

Value::Value() = default;
Value::Value(std::nullptr_t) {}
Value::Value(double number) {
  // JSON has no NaN or infinity, so these leave the value null.
  if (std::isfinite(number)) data_ = number;
}
Value::Value(std::string text) : data_(std::move(text)) {}
Value::Value(std::string_view text) : data_(std::string(text)) {}
Value::Value(const char* text) : data_(std::string(text)) {}
Value::Value(Array elements) : data_(std::in_place_type<Array>, std::move(elements)) {}
Value::Value(Object members) : data_(std::in_place_type<Object>, std::move(members)) {}

Value::Value(const Value&) = default;
Value::Value(Value&&) noexcept = default;
Value::~Value() = default;

// Both go through a temporary, because `other` may be a part of this value.
Value& Value::operator=(const Value& other) {
  return *this = Value(other);
}

Value& Value::operator=(Value&& other) noexcept {
  auto taken = std::move(other.data_);
  data_ = std::move(taken);
  return *this;
}

void Value::set_boolean(bool boolean) {
  data_ = boolean;
}

void Value::set_integer(std::int64_t integer) {
  data_ = integer;
}

// Whatever fits is stored as signed, so that a number has one form whichever overload set it: 5 is
// signed from both, and 9223372036854775808 stays unsigned. Equality relies on this, since it
// compares the stored types too.
void Value::set_integer(std::uint64_t integer) {
  if (std::in_range<std::int64_t>(integer)) {
    data_ = static_cast<std::int64_t>(integer);
  } else {
    data_ = integer;
  }
}

Kind Value::kind() const {
  // Indexed by the variant's alternative, so the order must follow that of data_, where three
  // alternatives are numbers.
  static constexpr Kind kinds[] = {Kind::Null,   Kind::Boolean, Kind::Number, Kind::Number,
                                   Kind::Number, Kind::String,  Kind::Array,  Kind::Object};
  return kinds[data_.index()];
}

std::optional<bool> Value::as_bool() const {
  if (const auto* boolean = std::get_if<bool>(&data_)) return *boolean;
  return std::nullopt;
}

std::optional<std::int64_t> Value::as_int() const {
  if (const auto* integer = std::get_if<std::int64_t>(&data_)) return *integer;
  return std::nullopt;
}

std::optional<std::uint64_t> Value::as_unsigned() const {
  if (const auto* large = std::get_if<std::uint64_t>(&data_)) return *large;
  // An empty optional compares less than 0, so this one test refuses both a missing integer and a
  // negative one.
  if (const auto integer = as_int(); integer >= 0) return static_cast<std::uint64_t>(*integer);
  return std::nullopt;
}

// Answers for any number, but a whole number beyond 2^53 may be rounded.
std::optional<double> Value::as_double() const {
  if (const auto* number = std::get_if<double>(&data_)) return *number;
  if (const auto integer = as_int()) return static_cast<double>(*integer);
  if (const auto large = as_unsigned()) return static_cast<double>(*large);
  return std::nullopt;
}

// The view points into this value and ends when the text is changed or destroyed.
std::optional<std::string_view> Value::as_string() const {
  if (const auto* text = std::get_if<std::string>(&data_)) return *text;
  return std::nullopt;
}

const Array* Value::as_array() const {
  return std::get_if<Array>(&data_);
}

Array* Value::as_array() {
  return std::get_if<Array>(&data_);
}

const Object* Value::as_object() const {
  return std::get_if<Object>(&data_);
}

Object* Value::as_object() {
  return std::get_if<Object>(&data_);
}

std::string Value::string_or(std::string_view fallback) const {
  return std::string(as_string().value_or(fallback));
}

std::span<const Value> Value::elements() const {
  if (const auto* array = as_array()) return *array;
  return {};
}

const Object& Value::members() const {
  static const Object none;
  return is_object() ? *as_object() : none;
}

// Inserts nothing: a missing key, or a value that is no object, gives the shared null, so lookups
// can be chained through absent members.
const Value& Value::operator[](std::string_view key) const {
  const auto* member = find(key);
  return member ? *member : null_value();
}

const Value& Value::at(std::size_t index) const {
  return index < elements().size() ? elements()[index] : null_value();
}

const Value* Value::find(std::string_view key) const {
  const auto member = members().find(key);
  return member == members().end() ? nullptr : &member->second;
}

Value* Value::find(std::string_view key) {
  return const_cast<Value*>(std::as_const(*this).find(key));
}

// Anything but an object is first replaced by an empty one, and its old content is lost. A key
// already there gets the new value.
void Value::set(std::string key, Value value) {
  if (!is_object()) data_.emplace<Object>();
  as_object()->insert_or_assign(std::move(key), std::move(value));
}

void Value::push_back(Value value) {
  if (!is_array()) data_.emplace<Array>();
  as_array()->push_back(std::move(value));
}

std::string Value::dump() const {
  Writer writer(Layout::Compact);
  writer.value(*this);
  return std::move(writer).take();
}

// The stored types must match as well, so the integer 1 and the double 1.0 differ.
bool Value::operator==(const Value& other) const {
  return data_ == other.data_;
}

}  // namespace tavix::json

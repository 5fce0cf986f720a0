/*
 * Reads and writes the basic types as JSON and names their TypeScript types. Each read takes one
 * value from the Reader, checks its kind and range, and reports a mismatch through the reader's
 * own fail. The helpers for integers, pairs and enum variants keep the wording of those errors in
 * one place.
 */
#include <algorithm>
#include <cmath>

#include <tavix/base/text.h>
#include <tavix/json/codec.h>

namespace tavix::json {
namespace {

std::string join_quoted(std::span<const std::string_view> names, char quote, std::string_view separator) {
  std::vector<std::string> quoted;
  for (const auto name : names) quoted.push_back(fmt::format("{0}{1}{0}", quote, name));
  return text::join(quoted, separator);
}

Result<std::size_t> find_variant(const Reader& reader, std::string_view name,
                                 std::span<const std::string_view> names) {
  const auto found = std::ranges::find(names, name);
  if (found == names.end()) return fail_unknown(reader, "variant", name, names);
  return static_cast<std::size_t>(found - names.begin());
}

bool fits(const Value& number, bool is_signed, int bits) {
  // A shift by 64 would be undefined for a 64-bit value, hence the separate test; as_unsigned
  // already ensures that range.
  if (!is_signed) return number.as_unsigned() && (bits == 64 || *number.as_unsigned() >> bits == 0);
  const auto integer = number.as_int();
  // Complementing a negative number maps it to the non-negative one that needs as many bits. For 8
  // bits, -128 becomes 127 and 127 >> 7 is 0, so it fits; 128 >> 7 is 1, so it does not.
  return integer && (*integer < 0 ? ~*integer : *integer) >> (bits - 1) == 0;
}

}  // namespace

std::unexpected<Error> fail_unknown(const Reader& reader, std::string_view what, std::string_view found,
                                    std::span<const std::string_view> names) {
  // Three names read "one of `a`, `b`, `c`", two read "`a` or `b`", and a single name stands
  // alone.
  const auto choices =
      names.size() > 2 ? "one of " + join_quoted(names, '`', ", ") : join_quoted(names, '`', " or ");
  return reader.fail(fmt::format("unknown {} `{}`, expected {}", what, found, choices));
}

// Gives the index in `names` of a variant written either as "name" or as {"name": null}. A kind
// that is neither string nor object fails in take.
Result<std::size_t> read_variant(Reader& reader, std::span<const std::string_view> names) {
  if (TRY(reader.peek()) != Kind::Object) {
    const auto name = TRY(reader.take(Kind::String, "string or map"));
    return find_variant(reader, *name.as_string(), names);
  }
  const auto wrapped = TRY(reader.take());
  if (wrapped.members().size() != 1) return reader.fail("invalid value: map, expected map with a single key");
  // These refer into `wrapped`, which therefore has to stay alive until the end of the function.
  const auto& [name, content] = *wrapped.members().begin();
  const auto index = TRY(find_variant(reader, name, names));
  if (!content.is_null())
    return reader.fail(fmt::format("invalid type: {}, expected unit", describe(content)));
  return index;
}

Result<Value> detail::read_integer(Reader& reader, bool is_signed, int bits) {
  // Takes a value of any kind, since fits turns down whatever is not an integer. For u8, 300 is
  // then reported as an invalid value, but 1.5 or a string as an invalid type.
  auto number = TRY(reader.take());
  if (fits(number, is_signed, bits)) return number;
  const bool is_integer = number.as_int() || number.as_unsigned();
  return reader.fail(fmt::format("invalid {}: {}, expected {}{}", is_integer ? "value" : "type",
                                 describe(number), is_signed ? 'i' : 'u', bits));
}

Result<> detail::read_pair(Reader& reader, ReadFunction first, ReadFunction second) {
  constexpr std::string_view expected = "a tuple of size 2";
  TRY(reader.require(Kind::Array, expected));
  std::size_t length = 0;
  // Elements after the second are taken and dropped rather than refused at once, so that the error
  // can tell the full length and each element is consumed.
  TRY(reader.each_element([&]() -> Result<> {
    if (++length <= 2) return (length == 1 ? first : second)(reader);
    TRY(reader.take());
    return {};
  }));
  if (length < 2) return reader.fail(fmt::format("invalid length {}, expected {}", length, expected));
  if (length > 2) return reader.fail_surplus(length);
  return {};
}

// Gives a TypeScript union of string literals, such as "a" | "b".
std::string detail::union_of(std::span<const std::string_view> names) {
  return join_quoted(names, '"', " | ");
}

Result<> Codec<bool>::read(Reader& reader, bool& value) {
  // The kind is checked by take, so the optional from as_bool holds a value; the other codecs here
  // dereference on the same ground.
  value = *TRY(reader.take(Kind::Boolean, "a boolean")).as_bool();
  return {};
}
void Codec<bool>::write(Writer& writer, const bool& value) {
  writer.boolean(value);
}
std::string Codec<bool>::typescript(TypeScript&) {
  return "boolean";
}

// A number beyond the range of a float would become infinity, which JSON cannot hold: it would be written
// as null and never read back.
Result<> Codec<float>::read(Reader& reader, float& value) {
  const auto number = TRY(reader.take(Kind::Number, "f32"));
  const auto narrowed = static_cast<float>(*number.as_double());
  if (std::isinf(narrowed))
    return reader.fail(fmt::format("invalid value: {}, expected f32", describe(number)));
  // Assigned only after the check, so a refused number leaves `value` as it was.
  value = narrowed;
  return {};
}
void Codec<float>::write(Writer& writer, const float& value) {
  writer.number(value);
}
std::string Codec<float>::typescript(TypeScript&) {
  return "number";
}

Result<> Codec<double>::read(Reader& reader, double& value) {
  // Integers are accepted too, because as_double gives a value for any number.
  value = *TRY(reader.take(Kind::Number, "f64")).as_double();
  return {};
}
void Codec<double>::write(Writer& writer, const double& value) {
  writer.number(value);
}
std::string Codec<double>::typescript(TypeScript&) {
  return "number";
}

Result<> Codec<std::string>::read(Reader& reader, std::string& value) {
  value = TRY(reader.take(Kind::String, "a string")).string_or();
  return {};
}
void Codec<std::string>::write(Writer& writer, const std::string& value) {
  writer.string(value);
}
std::string Codec<std::string>::typescript(TypeScript&) {
  return "string";
}

Result<> Codec<Uuid>::read(Reader& reader, Uuid& value) {
  const auto text = TRY(reader.take(Kind::String, "a formatted UUID string"));
  const auto uuid = Uuid::parse(*text.as_string());
  // The kind was right but the text was not, so the parser's own reason is passed on.
  if (!uuid) return reader.fail("UUID parsing failed: " + uuid.error().message());
  value = *uuid;
  return {};
}
void Codec<Uuid>::write(Writer& writer, const Uuid& value) {
  writer.string(value.to_string());
}
std::string Codec<Uuid>::typescript(TypeScript&) {
  return "string";
}

Result<> Codec<Timestamp>::read(Reader& reader, Timestamp& value) {
  constexpr std::string_view expected = "an RFC 3339 formatted date and time string";
  const auto text = TRY(reader.take(Kind::String, expected));
  const auto moment = parse_timestamp(*text.as_string());
  if (!moment) return reader.fail(fmt::format("invalid value: {}, expected {}", describe(text), expected));
  value = *moment;
  return {};
}
void Codec<Timestamp>::write(Writer& writer, const Timestamp& value) {
  writer.string(format_timestamp(value));
}
// This is the type on the wire: the time travels as text, and TypeScript code has to parse it.
std::string Codec<Timestamp>::typescript(TypeScript&) {
  return "string";
}

Result<> Codec<Value>::read(Reader& reader, Value& value) {
  // Takes any kind, null included, so this fails only when the reader does.
  value = TRY(reader.take());
  return {};
}
void Codec<Value>::write(Writer& writer, const Value& value) {
  writer.value(value);
}
std::string Codec<Value>::typescript(TypeScript&) {
  // TypeScript's `unknown` makes the code that uses the value check its type first.
  return "unknown";
}

}  // namespace tavix::json

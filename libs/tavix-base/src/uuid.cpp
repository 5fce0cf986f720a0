#include <algorithm>

#include <tavix/base/crypto.h>
#include <tavix/base/encoding.h>
#include <tavix/base/text.h>
#include <tavix/base/uuid.h>

namespace tavix {
namespace {

constexpr std::size_t hyphenated_length = 36;
constexpr std::size_t digit_count = 32;
constexpr std::size_t hyphen_positions[] = {8, 13, 18, 23};

Uuid from_bytes(std::string_view bytes) {
  Uuid uuid;
  std::ranges::copy(bytes, uuid.bytes.begin());
  return uuid;
}

std::string_view without_wrapping(std::string_view text) {
  if (text.size() == hyphenated_length + 2 && text.starts_with('{') && text.ends_with('}')) {
    return text.substr(1, hyphenated_length);
  }
  constexpr std::string_view urn_prefix = "urn:uuid:";
  const bool is_urn = text.size() == urn_prefix.size() + hyphenated_length &&
                      text::equals_ignoring_ascii_case(text.substr(0, urn_prefix.size()), urn_prefix);
  return is_urn ? text.substr(urn_prefix.size()) : text;
}

}  // namespace

Uuid Uuid::random() {
  auto uuid = from_bytes(crypto::random_bytes(sizeof(Uuid::bytes)));
  uuid.bytes[6] = (uuid.bytes[6] & 0x0F) | 0x40;  // version 4
  uuid.bytes[8] = (uuid.bytes[8] & 0x3F) | 0x80;  // the variant of RFC 9562
  return uuid;
}

Result<Uuid> Uuid::parse(std::string_view text) {
  std::string digits(without_wrapping(text));
  if (digits.size() == hyphenated_length) {
    if (!std::ranges::all_of(hyphen_positions, [&](auto position) { return digits[position] == '-'; })) {
      return fail("invalid groups: expected 8-4-4-4-12 digits");
    }
    std::erase(digits, '-');
  }
  if (digits.size() != digit_count) {
    return fail("invalid length: expected {} or {} characters, found {}", digit_count, hyphenated_length,
                text.size());
  }
  return from_bytes(TRY(decode_hex(digits).or_fail("invalid character: expected a hexadecimal digit")));
}

std::string Uuid::to_string() const {
  auto text = to_digits();
  for (const auto position : hyphen_positions) text.insert(position, 1, '-');
  return text;
}

std::string Uuid::to_digits() const {
  return encode_hex({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

std::string new_id() {
  return Uuid::random().to_string();
}

}  // namespace tavix

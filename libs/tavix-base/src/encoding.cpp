/*
 * Converts bytes to and from base64, base64url and hex with one pair of bit-shifting routines,
 * each driven by an Alphabet table. Decoding is strict: foreign symbols, impossible lengths and
 * stray trailing bits are errors. Only the base64 functions deal with padding.
 */
#include <array>
#include <cstdint>

#include <tavix/base/encoding.h>

namespace tavix {
namespace {

// An alphabet in which each symbol carries `bits` bits.
struct Alphabet {
  constexpr Alphabet(std::string_view all_symbols, int symbol_bits)
      : symbols(all_symbols), bits(symbol_bits) {
    values.fill(-1);
    for (std::size_t index = 0; index < symbols.size(); ++index) {
      // The remainder lets an alphabet list its symbols twice: in hex, 'A' stands at index 26 and
      // gets 26 % 16 = 10, the same as 'a'. Encoding uses the first 16 only and so writes lower
      // case.
      values[static_cast<unsigned char>(symbols[index])] = static_cast<std::int8_t>(index % (1U << bits));
    }
  }

  std::string_view symbols;
  int bits;
  std::array<std::int8_t, 256> values{};
};

constexpr Alphabet base64{"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/", 6};
constexpr Alphabet base64url{"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_", 6};
constexpr Alphabet hex{"0123456789abcdef0123456789ABCDEF", 4};

std::string encode(std::string_view bytes, const Alphabet& alphabet) {
  const std::uint32_t mask = (1U << alphabet.bits) - 1;
  std::string text;
  text.reserve(bytes.size() * 8 / alphabet.bits + 4);
  std::uint32_t held = 0;
  int held_bits = 0;
  for (const unsigned char byte : bytes) {
    held = held << 8 | byte;
    for (held_bits += 8; held_bits >= alphabet.bits; held_bits -= alphabet.bits) {
      text += alphabet.symbols[held >> (held_bits - alphabet.bits) & mask];
    }
  }
  // Leftover bits are filled up with zeros on the right. In base64 the byte 0x4D gives 010011,
  // 'T', and leaves 01, which becomes 010000, 'Q'.
  if (held_bits > 0) text += alphabet.symbols[held << (alphabet.bits - held_bits) & mask];
  return text;
}

Result<std::string> decode(std::string_view text, const Alphabet& alphabet) {
  std::string bytes;
  bytes.reserve(text.size() * alphabet.bits / 8);
  std::uint32_t held = 0;
  int held_bits = 0;
  for (std::size_t offset = 0; offset < text.size(); ++offset) {
    const auto symbol = static_cast<unsigned char>(text[offset]);
    if (alphabet.values[symbol] < 0) return fail("invalid symbol {} at offset {}", int{symbol}, offset);
    held = held << alphabet.bits | static_cast<std::uint32_t>(alphabet.values[symbol]);
    held_bits += alphabet.bits;
    if (held_bits >= 8) {
      held_bits -= 8;
      bytes += static_cast<char>(held >> held_bits);
    }
  }
  // A whole symbol left over added nothing to the bytes: five base64 symbols carry 30 bits, which
  // is three bytes and 6 bits too many. In hex this catches odd lengths.
  if (held_bits >= alphabet.bits) return fail("invalid input length: {}", text.size());
  // The filler bits must be zero, as encode leaves them: "TQ" decodes to 0x4D, but "TR" is
  // refused. Empty text has no bits held, so size() - 1 cannot wrap here.
  if ((held & ((1U << held_bits) - 1)) != 0) return fail("invalid last symbol at offset {}", text.size() - 1);
  return bytes;
}

}  // namespace

std::string encode_base64(std::string_view bytes) {
  auto text = encode(bytes, base64);
  while (text.size() % 4 != 0) text += '=';
  return text;
}

Result<std::string> decode_base64(std::string_view text) {
  // Measured before the padding is removed, so "TQ" without its "==" is refused. A third '=' stays
  // in the text and fails as an invalid symbol.
  const bool whole_groups = text.size() % 4 == 0;
  for (int padding = 0; padding < 2 && text.ends_with('='); ++padding) text.remove_suffix(1);
  auto bytes = TRY(decode(text, base64));
  if (!whole_groups) return fail("invalid padding");
  return bytes;
}

std::string encode_base64url(std::string_view bytes) {
  return encode(bytes, base64url);
}

// Takes no padding, since '=' is not in the alphabet.
Result<std::string> decode_base64url(std::string_view text) {
  return decode(text, base64url);
}

std::string encode_hex(std::string_view bytes) {
  return encode(bytes, hex);
}

Result<std::string> decode_hex(std::string_view text) {
  return decode(text, hex);
}

}  // namespace tavix

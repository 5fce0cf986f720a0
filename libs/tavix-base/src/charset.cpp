/*
 * Turns bytes in a named character set into UTF-8 by way of ICU. When the name is unusable or the
 * conversion fails, decode_lossy reads the same bytes instead, so callers get text and no error.
 */
#include <cstdint>
#include <optional>
#include <utility>

#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <tavix/base/c_handle.h>
#include <tavix/base/charset.h>
#include <tavix/base/text.h>

namespace tavix::text {
namespace {

constexpr std::string_view byte_order_mark = "\uFEFF";

std::optional<std::string> convert(std::string_view bytes, const std::string& charset) {
  // ICU counts lengths in 32 bits, so longer input is refused before the cast below could cut its
  // size.
  if (charset.empty() || !std::in_range<std::int32_t>(bytes.size())) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  const CHandle<UConverter, ucnv_close> converter(ucnv_open(charset.c_str(), &status));
  const icu::UnicodeString decoded(bytes.data(), static_cast<std::int32_t>(bytes.size()), converter.get(),
                                   status);
  // One check serves both calls, since ICU functions do nothing once the status holds a failure.
  if (U_FAILURE(status)) return std::nullopt;
  std::string text;
  decoded.toUTF8String(text);
  return text;
}

}  // namespace

std::string decode_charset(std::string_view bytes, std::string_view charset) {
  auto converted = convert(bytes, std::string(charset));
  auto text = converted ? std::move(*converted) : decode_lossy(bytes);
  if (text.starts_with(byte_order_mark)) text.erase(0, byte_order_mark.size());
  return text;
}

}  // namespace tavix::text

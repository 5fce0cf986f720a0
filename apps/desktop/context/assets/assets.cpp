/*
 * Answers a request path from brotli-compressed files: serve builds candidate names, get looks
 * each one up and decompresses it whole, and the first that works goes out with a content type
 * taken from its name or, failing that, its first bytes. The table holds only views, so the paths
 * and contents it was built from must outlive it.
 */
#include "context/assets.h"

#include <brotli/decode.h>

#include <tavix/base/c_handle.h>
#include <tavix/base/text.h>
#include <tavix/net/url.h>

namespace tavix::context {
namespace {

using namespace std::string_view_literals;

struct ContentType {
  std::string_view mark;
  std::string_view name;
};

constexpr ContentType by_extension[] = {
    {".css", "text/css"},       {".less", "text/css"},       {".sass", "text/css"},
    {".styl", "text/css"},      {".csv", "text/csv"},        {".html", "text/html"},
    {".js", "text/javascript"}, {".mjs", "text/javascript"}, {".json", "application/json"},
    {".svg", "image/svg+xml"},  {".txt", "text/plain"},      {".jsonld", "application/ld+json"},
};

// The icon's mark needs its sv: as a C string it would end at its leading zero byte, and an empty
// mark matches any content.
constexpr ContentType by_first_bytes[] = {
    {"\x89PNG", "image/png"}, {"\0\0\1\0"sv, "image/vnd.microsoft.icon"},
    {"wOF2", "font/woff2"},   {"wOFF", "font/woff"},
    {"OggS", "audio/ogg"},    {"ID3", "audio/mpeg"},
};

std::string_view content_type_of(std::string_view path, std::string_view content) {
  const auto lower_path = text::to_ascii_lower(path);
  for (const auto& type : by_extension) {
    if (lower_path.ends_with(type.mark)) return type.name;
  }
  for (const auto& type : by_first_bytes) {
    if (content.starts_with(type.mark)) return type.name;
  }
  return "text/html";
}

std::optional<std::string> decompress(std::string_view compressed) {
  const CHandle<BrotliDecoderState, BrotliDecoderDestroyInstance> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return std::nullopt;
  const auto* input = reinterpret_cast<const std::uint8_t*>(compressed.data());
  std::size_t input_left = compressed.size();
  std::string content;
  while (true) {
    // Given no output buffer, the decoder holds its output for BrotliDecoderTakeOutput, so the
    // final size need not be known.
    std::size_t no_room = 0;
    const auto state =
        BrotliDecoderDecompressStream(decoder.get(), &input_left, &input, &no_room, nullptr, nullptr);
    if (state == BROTLI_DECODER_RESULT_SUCCESS) return content;
    // All the input was there from the start, so a decoder that neither succeeds nor holds output
    // has met cut or corrupt data, and another round would change nothing.
    if (!BrotliDecoderHasMoreOutput(decoder.get())) return std::nullopt;
    std::size_t size = 0;
    const auto* piece = BrotliDecoderTakeOutput(decoder.get(), &size);
    content.append(reinterpret_cast<const char*>(piece), size);
  }
}

}  // namespace

AssetTable::AssetTable(EmbeddedFiles compressed_files) {
  for (const auto& file : compressed_files) files_.emplace(file.path, file.content);
}

std::optional<std::string> AssetTable::get(std::string_view path) const {
  const auto file = files_.find(path);
  if (file == files_.end()) return std::nullopt;
  return decompress(file->second);
}

std::optional<Asset> AssetTable::serve(std::string_view request_path) const {
  const auto path = net::percent_decode(text::strip_suffix(request_path, "/").value_or(request_path));
  // "/help/" tries "/help", "/help.html" and "/help/index.html", then the main page; "/" becomes
  // an empty path, whose third candidate is already "/index.html".
  for (const auto& candidate : {path, path + ".html", path + "/index.html", std::string("/index.html")}) {
    auto content = get(candidate);
    if (!content) continue;
    // Reads the content, so it has to come before the move below.
    const auto content_type = content_type_of(candidate, *content);
    return Asset{std::move(*content), content_type};
  }
  return std::nullopt;
}

}  // namespace tavix::context

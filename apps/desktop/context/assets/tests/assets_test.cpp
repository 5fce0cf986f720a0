/*
 * Builds an AssetTable from files compressed on the spot and checks which content and type each
 * request path gets, including paths that fall through to the main page.
 */
#include "context/assets.h"

#include <brotli/encode.h>

#include <tavix/testing/testing.h>

namespace tavix::context {
namespace {

std::string compress(std::string_view content) {
  // Goes in as the room available and comes back as the length written, to which the result is
  // then cut.
  std::size_t size = BrotliEncoderMaxCompressedSize(content.size());
  std::string compressed(size, '\0');
  BrotliEncoderCompress(1, BROTLI_MIN_WINDOW_BITS, BROTLI_MODE_GENERIC, content.size(),
                        reinterpret_cast<const std::uint8_t*>(content.data()), &size,
                        reinterpret_cast<std::uint8_t*>(compressed.data()));
  return compressed.substr(0, size);
}

TEST(AssetTable, ServesTheFirstCandidateThatDecompresses) {
  // Far longer than the window asked for in compress, so the decoder has to hand it out in several
  // pieces.
  const std::string long_script(1'000'000, 'x');
  const auto page = compress("page"), frame = compress("frame"), script = compress(long_script),
             font = compress("wOF2 glyphs");
  // "/cut.js" is a stream that breaks off after 20 bytes: it is found but does not decompress, so
  // the request moves on to the main page.
  const EmbeddedFile files[] = {
      {"/index.html", page},       {"/novnc/tavix.html", frame},
      {"/a b.JS", script},         {"/font.woff2", font},
      {"/help/index.html", frame}, {"/cut.js", std::string_view(script).substr(0, 20)}};
  const AssetTable table{EmbeddedFiles(files)};

  const struct {
    std::string_view path, content, content_type;
  } cases[] = {
      {"", "page", "text/html"},
      {"/", "page", "text/html"},
      {"/novnc/tavix", "frame", "text/html"},
      {"/help/", "frame", "text/html"},
      {"/novnc/", "page", "text/html"},
      {"/a%20b.JS", long_script, "text/javascript"},
      {"/a%20b.js", "page", "text/html"},
      {"/font.woff2", "wOF2 glyphs", "font/woff2"},
      {"/cut.js", "page", "text/html"},
  };
  // "/a%20b.js" gets the main page because lookup minds case, while "/a%20b.JS" is still typed as
  // a script because the extension check does not.
  for (const auto& [path, content, content_type] : cases) {
    const auto asset = table.serve(path).value();
    EXPECT_TRUE(asset.content == content) << path;
    EXPECT_EQ(asset.content_type, content_type) << path;
  }
}

}  // namespace
}  // namespace tavix::context

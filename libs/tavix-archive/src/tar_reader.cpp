#include <archive.h>
#include <archive_entry.h>

#include <tavix/archive/tar_reader.h>

namespace tavix {
namespace {

constexpr std::size_t block_size = 64 * 1024;

}  // namespace

TarReader::TarReader() : reader_(archive_read_new(), archive_read_free) {
  if (!reader_) throw std::bad_alloc();
  archive_read_support_filter_gzip(reader_.get());
  archive_read_support_format_tar(reader_.get());
}

Result<TarReader> TarReader::open(std::string_view bytes) {
  TarReader tar;
  if (archive_read_open_memory(tar.reader_.get(), bytes.data(), bytes.size()) != ARCHIVE_OK)
    return tar.failure();
  return tar;
}

Result<TarReader> TarReader::open(const os::Descriptor& file) {
  TarReader tar;
  if (archive_read_open_fd(tar.reader_.get(), file.get(), block_size) != ARCHIVE_OK) return tar.failure();
  return tar;
}

Result<std::optional<TarEntry>> TarReader::next() {
  archive_entry* entry = nullptr;
  const int state = archive_read_next_header(reader_.get(), &entry);
  if (state == ARCHIVE_EOF) return std::nullopt;
  if (state != ARCHIVE_OK || archive_entry_pathname(entry) == nullptr) return failure();
  return TarEntry{.path = archive_entry_pathname(entry),
                  .is_regular_file =
                      archive_entry_filetype(entry) == AE_IFREG && archive_entry_hardlink(entry) == nullptr,
                  .is_executable = (archive_entry_perm(entry) & S_IXUSR) != 0,
                  .size = static_cast<std::uint64_t>(archive_entry_size(entry))};
}

Result<std::string> TarReader::read_some() {
  std::string piece(block_size, '\0');
  const auto size = archive_read_data(reader_.get(), piece.data(), piece.size());
  if (size < 0) return failure();
  piece.resize(static_cast<std::size_t>(size));
  return piece;
}

std::unexpected<Error> TarReader::failure() const {
  const char* cause = archive_error_string(reader_.get());
  return fail(cause != nullptr ? cause : "unknown cause");
}

}  // namespace tavix

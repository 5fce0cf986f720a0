#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <tavix/os/files.h>

struct archive;

namespace tavix {

struct TarEntry {
  // As the archive gives it: it may be absolute, or lead upwards.
  std::string path;
  // False for a hard link too.
  bool is_regular_file = false;
  bool is_executable = false;
  std::uint64_t size = 0;
};

// Walks a tar archive, plain or compressed with gzip, and knows no other format. It creates no file: the
// caller decides which entry goes where. The source must outlive the reader. For one thread.
class TarReader {
 public:
  static Result<TarReader> open(std::string_view bytes);
  static Result<TarReader> open(const os::Descriptor& file);

  // Nothing at the end of the archive.
  Result<std::optional<TarEntry>> next();
  // The next piece of the current entry; empty at its end.
  Result<std::string> read_some();

 private:
  TarReader();

  std::unexpected<Error> failure() const;

  std::unique_ptr<archive, int (*)(archive*)> reader_;
};

}  // namespace tavix

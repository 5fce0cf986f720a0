// The names of an open file. A file with hard links has several, each in any folder of its file system, so
// what confines a caller to some folders must know where all of them lie. Any thread may call these.
#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <vector>

#include <tavix/os/descriptor.h>

namespace tavix::os {

// How many names the open file has.
SystemResult<std::size_t> name_count(const Descriptor& file);

struct FoundNames {
  // Each name found once, however the folders nest; by the path of the folder searched, never through a
  // symbolic link.
  std::vector<std::filesystem::path> paths;
  // How many names the file had while it was searched.
  std::size_t count = 0;
  // Every folder below those given was read to its end, so that a name not found lies elsewhere. False when
  // a folder could not be read or lay too deep, the search ran out of entries, or the file kept changing.
  bool complete = false;
};

// Looks for the names of the file in `folders` and every folder below them, but follows no symbolic link,
// never leaves the file's file system, and looks at no more than `max_entries` entries. It stops once all
// names are found. A name made or removed while it looks, and one moved, are noticed by the change they
// make to the file, and the search starts again.
SystemResult<FoundNames> find_names(const Descriptor& file, std::span<const std::filesystem::path> folders,
                                    std::size_t max_entries);

}  // namespace tavix::os

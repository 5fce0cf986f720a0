// Files. A path with a NUL in it is refused, nothing here blocks on a FIFO or a device, and what is
// created is private to the user unless a mode says otherwise. For the rest, use the overloads of
// std::filesystem that take an error code.
#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include <tavix/base/crypto.h>
#include <tavix/os/descriptor.h>

namespace tavix::os {

using Path = std::filesystem::path;

inline constexpr unsigned private_file_mode = 0600;
inline constexpr unsigned private_program_mode = 0700;

// What becomes of a symbolic link at the end of a path.
enum class Links { Follow, Refuse };

// The absolute path of something that exists, without ".", ".." or any symbolic link.
SystemResult<Path> canonical_path(const Path& path);

// For reading. Anything but a regular file is refused; so is a final symbolic link, on request.
SystemResult<Descriptor> open_regular_file(const Path& path, Links links = Links::Follow);

// For reading, and for writing durably at the end; a missing file is created. Refuses a final symbolic
// link and anything but a regular file.
SystemResult<Descriptor> open_for_append(const Path& path);
// Writes all of `content` at the end of such a file, or, where the disk has no room for it, nothing.
SystemResult<> append_whole(const Descriptor& file, std::string_view content);
// Locks the file against other threads and processes until it is closed. Never waits: when another holds
// the lock, it fails with operation_would_block.
SystemResult<> lock_exclusively(const Descriptor& file);

// The whole file; file_too_large when it holds more than `max_size` bytes.
SystemResult<std::string> read_file(const Path& path, std::size_t max_size, Links links = Links::Follow);
// The rest of an open file, as the above.
SystemResult<std::string> read_file(const Descriptor& file, std::size_t max_size);
// The rest of an open file, but no more than `limit` bytes.
SystemResult<std::string> read_up_to(const Descriptor& file, std::size_t limit);
// The digest of the rest of an open file, read piece by piece.
SystemResult<std::string> digest_file(const Descriptor& file, crypto::Hash hash);

// A file written beside its destination. Until commit() the destination is untouched, and after it the
// new content is whole and on the disk, whenever the power fails. Dropped without, it leaves nothing; a
// process that ends before either leaves it under a name that is_staging_name() knows, and
// remove_leftover_staging() clears those away.
class StagedFile {
 public:
  static SystemResult<StagedFile> create(const Path& destination, unsigned mode = private_file_mode);
  StagedFile(StagedFile&& other) noexcept;
  ~StagedFile();

  SystemResult<> write(std::string_view bytes) { return file_.write_all(bytes); }
  SystemResult<> commit();

  // Where the content lies until then.
  const Path& staging_path() const { return staging_path_; }

 private:
  StagedFile(Descriptor file, Path staging_path, Path destination);

  Descriptor file_;
  Path staging_path_;
  Path destination_;
};

SystemResult<> replace_file(const Path& path, std::string_view content, unsigned mode = private_file_mode);

// Whether a file name is one that StagedFile gives.
bool is_staging_name(std::string_view name);
// Removes every staging file in `folder` and the folders below it, but for those in `skipped`, and gives how
// many there were. Follows no link. Only for a folder that no one writes meanwhile, or a file being staged
// goes too.
SystemResult<std::size_t> remove_leftover_staging(const Path& folder, std::span<const Path> skipped = {});

// For the user's own files: writes in place, so a file keeps its owner and mode and a new one gets what
// the umask allows. A final symbolic link and anything but a regular file are refused. Where the disk has no
// room for the new content, the old one stays.
SystemResult<> overwrite_file(const Path& path, std::string_view content);
// The same in two steps, for a caller that looks at the file in between: opening creates a missing file
// and changes nothing else.
SystemResult<Descriptor> open_for_overwrite(const Path& path);
SystemResult<> overwrite(const Descriptor& file, std::string_view content);

// With all missing parents. Folders that exist stay as they are.
SystemResult<> create_private_folders(const Path& path);

// One folder. What is already there must be a folder itself, not a link to one.
SystemResult<> create_real_folder(const Path& path);

// A file that is already gone counts as removed.
SystemResult<> remove_file(const Path& path);

}  // namespace tavix::os

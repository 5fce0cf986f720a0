#include <algorithm>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <tavix/base/encoding.h>
#include <tavix/os/files.h>

namespace tavix::os {
namespace {

constexpr unsigned private_folder_mode = 0700;
constexpr unsigned ordinary_file_mode = 0666;

// A staging file is named after its destination, so that a person sees what it was for, and ends in a mark
// of its own, so that nothing else is taken for one: ".memory.json.0123456789abcdef.staged".
constexpr std::string_view staging_suffix = ".staged";
constexpr std::size_t staging_random_bytes = 8;
constexpr std::size_t staging_random_digits = 2 * staging_random_bytes;
// Leaves room for the rest within the longest name that a folder allows.
constexpr std::size_t max_staging_stem = 64;

// The system would take the NUL for the end of the path and act on another file.
SystemResult<> refuse_nul(const Path& path) {
  if (path.native().contains('\0')) return fail(std::errc::invalid_argument, "the path contains a NUL byte");
  return {};
}

SystemResult<Descriptor> open_path(const Path& path, int flags, unsigned mode = 0) {
  TRY(refuse_nul(path));
  return Descriptor::adopt(::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, mode));
}

Path folder_of(const Path& path) {
  return path.has_parent_path() ? path.parent_path() : ".";
}

int no_follow(Links links) {
  return links == Links::Follow ? 0 : O_NOFOLLOW;
}

SystemResult<Descriptor> open_regular(const Path& path, int flags, unsigned mode = 0,
                                      Links links = Links::Follow) {
  auto file = TRY(open_path(path, flags | O_NONBLOCK | no_follow(links), mode));
  struct stat status{};
  if (fstat(file.get(), &status) != 0) return fail_system();
  if (S_ISDIR(status.st_mode)) return fail_system(std::errc::is_a_directory);
  if (!S_ISREG(status.st_mode)) return fail(std::errc::invalid_argument, "not a regular file");
  return file;
}

}  // namespace

SystemResult<Path> canonical_path(const Path& path) {
  TRY(refuse_nul(path));
  std::error_code error;
  auto canonical = std::filesystem::canonical(path, error);
  if (error) return fail_system(error);
  return canonical;
}

SystemResult<Descriptor> open_regular_file(const Path& path, Links links) {
  return open_regular(path, O_RDONLY, 0, links);
}

SystemResult<Descriptor> open_for_append(const Path& path) {
  return open_regular(path, O_RDWR | O_CREAT | O_APPEND | O_DSYNC | O_NOFOLLOW, private_file_mode);
}

SystemResult<> append_whole(const Descriptor& file, std::string_view content) {
  struct stat status{};
  if (fstat(file.get(), &status) != 0) return fail_system();
  // What a full disk cut short would stay at the end of the file, so the room is taken first.
  if (!content.empty() &&
      fallocate(file.get(), FALLOC_FL_KEEP_SIZE, status.st_size, static_cast<off_t>(content.size())) != 0 &&
      errno != EOPNOTSUPP) {
    return fail_system();
  }
  return file.write_all(content);
}

SystemResult<> lock_exclusively(const Descriptor& file) {
  if (flock(file.get(), LOCK_EX | LOCK_NB) != 0) return fail_system();
  return {};
}

SystemResult<std::string> read_up_to(const Descriptor& file, std::size_t limit) {
  std::string content;
  while (content.size() < limit) {
    const auto piece = TRY(file.read_some({}, limit - content.size()));
    if (piece.empty()) break;
    content += piece;
  }
  return content;
}

SystemResult<std::string> read_file(const Path& path, std::size_t max_size, Links links) {
  return read_file(TRY(open_regular_file(path, links)), max_size);
}

SystemResult<std::string> read_file(const Descriptor& file, std::size_t max_size) {
  auto content = TRY(read_up_to(file, max_size));
  if (!TRY(file.read_some({}, 1)).empty()) return fail_system(std::errc::file_too_large);
  return content;
}

SystemResult<std::string> digest_file(const Descriptor& file, crypto::Hash hash) {
  crypto::Hasher hasher(hash);
  while (true) {
    const auto piece = TRY(file.read_some());
    if (piece.empty()) return hasher.finish();
    hasher.update(piece);
  }
}

StagedFile::StagedFile(Descriptor file, Path staging_path, Path destination)
    : file_(std::move(file)), staging_path_(std::move(staging_path)), destination_(std::move(destination)) {}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : StagedFile(std::move(other.file_), std::exchange(other.staging_path_, {}),
                 std::move(other.destination_)) {}

StagedFile::~StagedFile() {
  // One left behind never takes the destination's name; the application clears those of its data folder away
  // at its next start.
  if (!staging_path_.empty()) remove_file(staging_path_).ignore();
}

SystemResult<StagedFile> StagedFile::create(const Path& destination, unsigned mode) {
  TRY(refuse_nul(destination));
  const auto stem = destination.filename().native().substr(0, max_staging_stem);
  auto staging_path =
      folder_of(destination) /
      fmt::format(".{}.{}{}", stem, encode_hex(crypto::random_bytes(staging_random_bytes)), staging_suffix);
  auto file = TRY(open_path(staging_path, O_WRONLY | O_CREAT | O_EXCL, mode));
  return StagedFile(std::move(file), std::move(staging_path), destination);
}

SystemResult<> StagedFile::commit() {
  if (fsync(file_.get()) != 0) return fail_system();
  file_.close();
  if (rename(staging_path_.c_str(), destination_.c_str()) != 0) return fail_system();
  staging_path_.clear();

  // The new name lasts only once the folder is on the disk too.
  const auto folder = TRY(open_path(folder_of(destination_), O_RDONLY | O_DIRECTORY));
  if (fsync(folder.get()) != 0 && errno != EINVAL) return fail_system();
  return {};
}

SystemResult<> replace_file(const Path& path, std::string_view content, unsigned mode) {
  auto file = TRY(StagedFile::create(path, mode));
  TRY(file.write(content));
  return file.commit();
}

bool is_staging_name(std::string_view name) {
  // The dot, at least one byte of the destination's name, a dot, the digits and the suffix.
  constexpr std::size_t shortest = 3 + staging_random_digits + staging_suffix.size();
  if (name.size() < shortest || !name.starts_with('.') || !name.ends_with(staging_suffix)) return false;
  const auto digits_at = name.size() - staging_suffix.size() - staging_random_digits;
  const auto digits = name.substr(digits_at, staging_random_digits);
  // As encode_hex writes them.
  return name[digits_at - 1] == '.' && encode_hex(decode_hex(digits).value_or("")) == digits;
}

SystemResult<std::size_t> remove_leftover_staging(const Path& folder, std::span<const Path> skipped) {
  TRY(refuse_nul(folder));
  std::size_t removed = 0;
  // One that cannot be removed does not keep the others.
  SystemResult<> outcome;
  std::error_code error;
  std::filesystem::recursive_directory_iterator entry(
      folder, std::filesystem::directory_options::skip_permission_denied, error);
  for (; !error && entry != end(entry); entry.increment(error)) {
    const auto type = entry->symlink_status(error).type();
    if (error) break;
    if (type == std::filesystem::file_type::directory &&
        std::ranges::find(skipped, entry->path()) != skipped.end()) {
      entry.disable_recursion_pending();
    } else if (type == std::filesystem::file_type::regular &&
               is_staging_name(entry->path().filename().native())) {
      if (auto gone = remove_file(entry->path()); !gone) {
        if (outcome) outcome = std::move(gone);
      } else {
        ++removed;
      }
    }
  }
  if (error) return fail_system(error);
  TRY(std::move(outcome));
  return removed;
}

SystemResult<> overwrite_file(const Path& path, std::string_view content) {
  return overwrite(TRY(open_for_overwrite(path)), content);
}

SystemResult<Descriptor> open_for_overwrite(const Path& path) {
  return open_regular(path, O_WRONLY | O_CREAT, ordinary_file_mode, Links::Refuse);
}

SystemResult<> overwrite(const Descriptor& file, std::string_view content) {
  // The room for the new content is taken before the old content is touched, so that a full disk leaves the
  // file as it was. Where the system cannot reserve room, the file is written as it comes.
  if (!content.empty() && fallocate(file.get(), 0, 0, static_cast<off_t>(content.size())) != 0 &&
      errno != EOPNOTSUPP) {
    return fail_system();
  }
  TRY(file.write_all(content));
  if (ftruncate(file.get(), static_cast<off_t>(content.size())) != 0) return fail_system();
  return {};
}

SystemResult<> create_private_folders(const Path& path) {
  TRY(refuse_nul(path));
  Path reached;
  for (const auto& component : path) {
    reached /= component;
    if (mkdir(reached.c_str(), private_folder_mode) == 0) continue;
    const int cause = errno;
    if (std::error_code ignored; !is_directory(reached, ignored)) return fail_system(cause);
  }
  return {};
}

SystemResult<> create_real_folder(const Path& path) {
  TRY(refuse_nul(path));
  if (mkdir(path.c_str(), private_folder_mode) == 0) return {};
  const int cause = errno;
  if (std::error_code ignored; is_directory(symlink_status(path, ignored))) return {};
  return fail_system(cause);
}

SystemResult<> remove_file(const Path& path) {
  TRY(refuse_nul(path));
  if (unlink(path.c_str()) != 0 && errno != ENOENT) return fail_system();
  return {};
}

}  // namespace tavix::os

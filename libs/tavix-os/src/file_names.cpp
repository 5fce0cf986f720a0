#include <chrono>
#include <ctime>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <thread>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <tavix/os/file_names.h>

namespace tavix::os {
namespace {

using std::filesystem::path;

// Each folder on the way down holds a descriptor.
constexpr std::size_t max_depth = 64;
constexpr int max_searches = 3;
// Long enough for a file system that keeps whole seconds.
constexpr auto longest_settling = std::chrono::milliseconds(1100);
constexpr auto settling_step = std::chrono::milliseconds(1);

struct DirectoryCloser {
  void operator()(DIR* stream) const { closedir(stream); }
};
using Directory = std::unique_ptr<DIR, DirectoryCloser>;

bool same_file(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

bool same_time(const timespec& one, const timespec& other) {
  return one.tv_sec == other.tv_sec && one.tv_nsec == other.tv_nsec;
}

// At the precision of the file system: a change time without a fraction comes from one that keeps seconds.
bool has_passed(const timespec& now, const timespec& change) {
  if (change.tv_nsec == 0) return now.tv_sec > change.tv_sec;
  return std::pair(now.tv_sec, now.tv_nsec) > std::pair(change.tv_sec, change.tv_nsec);
}

// The status of the file once the clock has passed its last change, so that any later change to its names,
// even a link made and removed at once, gives it another change time. The system stamps files by its coarse
// clock, and the clock is read before the status. Nothing when the file keeps changing.
SystemResult<std::optional<struct stat>> settled_status(const Descriptor& file) {
  const auto deadline = std::chrono::steady_clock::now() + longest_settling;
  while (true) {
    timespec now{};
    struct stat status{};
    if (clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0 || fstat(file.get(), &status) != 0) {
      return fail_system();
    }
    if (has_passed(now, status.st_ctim)) return status;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(settling_step);
  }
}

Descriptor open_folder(int parent, const char* name, int flags = O_NOFOLLOW) {
  return Descriptor(openat(parent, name, O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC | flags));
}

// One pass over the folders, depth first.
class NameSearch {
 public:
  NameSearch(const struct stat& file, std::size_t max_entries) : file_(file), entries_left_(max_entries) {}

  bool done() const { return paths_.size() >= file_.st_nlink; }
  std::vector<path> take_paths() && { return std::move(paths_); }

  // False when something in it could not be read to its end.
  bool search(Descriptor folder, const path& folder_path, std::size_t depth) {
    struct stat status{};
    if (!folder || fstat(folder.get(), &status) != 0) return false;
    // No name lies on another file system, and a folder that is mounted twice is searched once.
    if (status.st_dev != file_.st_dev || !folders_seen_.emplace(status.st_dev, status.st_ino).second) {
      return true;
    }
    if (depth >= max_depth) return false;
    const Directory stream(fdopendir(folder.get()));
    if (!stream) return false;
    folder.release();

    bool complete = true;
    while (!done()) {
      errno = 0;
      // NOLINTNEXTLINE(concurrency-mt-unsafe): no other thread reads this stream.
      const auto* entry = readdir(stream.get());
      if (!entry) return complete && errno == 0;
      if (const std::string_view name = entry->d_name; name == "." || name == "..") continue;
      if (entries_left_ == 0) return false;
      --entries_left_;
      complete = search_entry(dirfd(stream.get()), *entry, folder_path, depth) && complete;
    }
    return true;
  }

 private:
  bool search_entry(int folder, const dirent& entry, const path& folder_path, std::size_t depth) {
    if (entry.d_type == DT_DIR) return search_below(folder, entry.d_name, folder_path, depth);
    // The entry's number passes over the other files without asking for their status.
    if (entry.d_type != DT_UNKNOWN && (entry.d_type != DT_REG || entry.d_ino != file_.st_ino)) return true;
    struct stat status{};
    if (fstatat(folder, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (S_ISDIR(status.st_mode)) return search_below(folder, entry.d_name, folder_path, depth);
    if (S_ISREG(status.st_mode) && same_file(status, file_)) paths_.push_back(folder_path / entry.d_name);
    return true;
  }

  bool search_below(int folder, const char* name, const path& folder_path, std::size_t depth) {
    return search(open_folder(folder, name), folder_path / name, depth + 1);
  }

  const struct stat file_;
  std::size_t entries_left_;
  std::set<std::pair<dev_t, ino_t>> folders_seen_;
  std::vector<path> paths_;
};

}  // namespace

SystemResult<std::size_t> name_count(const Descriptor& file) {
  struct stat status{};
  if (fstat(file.get(), &status) != 0) return fail_system();
  return status.st_nlink;
}

SystemResult<FoundNames> find_names(const Descriptor& file, std::span<const path> folders,
                                    std::size_t max_entries) {
  FoundNames found{.count = TRY(name_count(file))};
  for (int attempt = 0; attempt < max_searches; ++attempt) {
    const auto before = TRY(settled_status(file));
    if (!before) break;
    NameSearch search(*before, max_entries);
    bool complete = true;
    for (const auto& folder : folders) {
      if (search.done()) break;
      // The folders given are the caller's own, so a link on their way is theirs too.
      complete = search.search(open_folder(AT_FDCWD, folder.c_str(), 0), folder, 0) && complete;
    }

    struct stat after{};
    if (fstat(file.get(), &after) != 0) return fail_system();
    found.count = after.st_nlink;
    if (after.st_nlink == before->st_nlink && same_time(after.st_ctim, before->st_ctim)) {
      found.paths = std::move(search).take_paths();
      found.complete = complete;
      return found;
    }
  }
  return found;
}

}  // namespace tavix::os

/*
 * Mounts a small tmpfs during static initialisation, points TMPDIR at it, and fills or empties it
 * on request through one ballast file. A failure while making the disk is kept as text, which
 * own_disk_unavailable() hands out. Callers check that text first: without the disk, own_disk() is
 * the system's own temporary folder and fill_disk() would fill that.
 */
#include "own_disk.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include <fcntl.h>
#include <fmt/format.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace tavix::test {
namespace {

namespace fs = std::filesystem;

std::string system_error(std::string_view what) {
  return fmt::format("{}: {}", what, std::generic_category().message(errno));
}

bool write_process_file(const char* path, const std::string& content) {
  std::ofstream file(path);
  return static_cast<bool>(file << content << std::flush);
}

std::string enter_mount_namespace() {
  if (unshare(CLONE_NEWNS) == 0) return {};
  // Read before unshare, since in a new user namespace the ids are unmapped until the maps below
  // are written.
  const auto user = geteuid();
  const auto group = getegid();
  if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
    return system_error("neither a mount namespace nor a user namespace can be made here");
  // The process keeps its own ids, and gains the right to mount in the namespace.
  if (!write_process_file("/proc/self/setgroups", "deny") ||
      !write_process_file("/proc/self/uid_map", fmt::format("{} {} 1", user, user)) ||
      !write_process_file("/proc/self/gid_map", fmt::format("{} {} 1", group, group))) {
    return system_error("could not map the user into its namespace");
  }
  return {};
}

// Where the disk is mounted, once it is.
std::string mount_point;

std::string make_own_disk() {
  if (auto refused = enter_mount_namespace(); !refused.empty()) return refused;
  // Nothing mounted here reaches the rest of the system.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return system_error("could not make the mounts private");
  std::error_code error;
  const auto system_folder = fs::temp_directory_path(error);
  if (error) return "no temporary folder: " + error.message();
  auto folder = (system_folder / "tavix-test-disk-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) return system_error("could not make the disk's folder");
  const auto options = fmt::format("size={},mode=0700", own_disk_size);
  if (mount("tavix-test-disk", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    // The message is built before rmdir, which may overwrite errno.
    auto refused = system_error("could not mount a tmpfs");
    rmdir(folder.c_str());
    return refused;
  }
  mount_point = folder;
  // NOLINTNEXTLINE(concurrency-mt-unsafe): the disk is mounted before the test starts a thread.
  if (setenv("TMPDIR", folder.c_str(), 1) != 0) return system_error("could not name the disk in TMPDIR");
  return {};
}

// At exit, the disk goes and its folder with it.
struct RemoveDisk {
  ~RemoveDisk() {
    if (mount_point.empty()) return;
    // Detaching works even while files on the disk are still open, and uncovers the empty folder
    // for rmdir.
    umount2(mount_point.c_str(), MNT_DETACH);
    rmdir(mount_point.c_str());
  }
};

const std::string unavailable = make_own_disk();
// Defined after mount_point, so it is destroyed first and its destructor can still read the path.
const RemoveDisk remove_disk;

fs::path ballast() {
  return own_disk() / "ballast";
}

}  // namespace

const std::string& own_disk_unavailable() {
  return unavailable;
}

fs::path own_disk() {
  return fs::temp_directory_path();
}

void fill_disk(std::uintmax_t leave) {
  free_disk();
  const int file = open(ballast().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (file < 0) throw std::runtime_error(system_error("could not create the ballast"));
  const std::string chunk(1024 * 1024, 'x');
  // A short write counts as progress, so the loop goes on into the last free pages until write
  // fails.
  while (write(file, chunk.data(), chunk.size()) > 0) {
  }
  // Taken at once, before the calls below can change errno.
  const bool full = errno == ENOSPC;
  const auto size = lseek(file, 0, SEEK_END);
  // With 30 MiB written and 1 MiB to leave, the ballast is cut to 29 MiB; if less was written than
  // is to be left, it is cut to nothing.
  const auto kept = size > static_cast<off_t>(leave) ? size - static_cast<off_t>(leave) : 0;
  const bool cut = ftruncate(file, kept) == 0;
  close(file);
  if (!full || !cut) throw std::runtime_error(system_error("could not fill the disk"));
}

void free_disk() {
  fs::remove(ballast());
}

}  // namespace tavix::test

// A small disk of the test's own, which runs out of space for real: a tmpfs on a folder of its own in the
// system's temporary folder, seen only by this process and the programs it starts. TMPDIR then names that
// folder, so the temporary folder of both lies on the disk, while the rest of the system's temporary folder,
// where the program under test may have been built, stays in view. Root gets a mount namespace; anyone else a
// user namespace with it, where the user may mount. The disk is made before main, since a user namespace can
// only be entered while the process has one thread. Where neither namespace can be made, the tests fail and
// say why.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace tavix::test {

inline constexpr std::uintmax_t own_disk_size = 32 * 1024 * 1024;

// Why the disk could not be made, or empty.
const std::string& own_disk_unavailable();
// The temporary folder, which is the disk.
std::filesystem::path own_disk();

// Takes all the space but `leave` bytes, in pages; another call takes the place of the last.
void fill_disk(std::uintmax_t leave = 0);
void free_disk();

}  // namespace tavix::test

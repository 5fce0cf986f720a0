/*
 * Finds the VM's disk image, kernel and initrd in a cache folder and builds them there when they
 * are missing. The image's name is derived from the embedded build recipe, so a changed recipe
 * leads to a new image. A build runs under a lock on the image folder, works in a staging folder
 * and renames the result at the end. Lookups take no lock, since a finished image appears in a
 * single step.
 */
#include "image.h"

#include <fcntl.h>
#include <sys/file.h>

#include <tavix/base/clock.h>
#include <tavix/base/scope_exit.h>
#include <tavix/base/text.h>
#include <tavix/os/process.h>
#include <tavix/vm/qemu_runtime.h>

#include "embedded/guest_files.h"

namespace tavix::vm {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t reported_error_bytes = 1000;
constexpr Duration lock_retry_period = 500ms;
constexpr Duration clean_up_time = 5s;

std::string_view recipe() {
  return guest_files().at("build-image.sh");
}

Result<os::Descriptor> lock_folder(const os::Path& folder, const std::stop_token& stop) {
  // The returned descriptor is the lock: closing it lets go. Close-on-exec keeps a started program
  // from inheriting it and holding the lock longer.
  auto lock = TRY(os::Descriptor::adopt(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
  SystemClock clock;
  // Tries again at intervals because a blocking flock would not notice the stop token.
  while (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) return os::fail_system();
    if (!clock.sleep_for(lock_retry_period, stop)) return os::fail_system(std::errc::operation_canceled);
  }
  return lock;
}

Result<> run_recipe(const os::Path& folder, const std::stop_token& stop) {
  // With bash -c, the word after the script becomes $0 and the folder becomes $1.
  const os::Command command{.program = "bash",
                            .arguments = {"-c", std::string(recipe()), "build-image.sh", folder},
                            .output = os::Stream::Null};
  auto builder = TRY(os::Child::start(command));
  // Asked rather than killed, mmdebstrap removes its temporary files.
  const ScopeExit end_builder([&] {
    // Runs on each way out, an early error or a stop included. The loop below then reads until the
    // error stream closes or the time is up.
    builder.terminate();
    const auto wait = Wait::at_most(clean_up_time);
    while (!builder.errors().read_some(wait).value_or("").empty()) continue;
  });

  const auto wait = Wait::until_stopped(stop);
  std::string errors;
  // The errors are read to their end before waiting for the exit, since a builder facing a full
  // pipe would never finish. Only the tail is kept, where the cause of a failure usually stands.
  for (;;) {
    const auto chunk = TRY(builder.errors().read_some(wait));
    if (chunk.empty()) break;
    errors = std::string(text::last_bytes(errors + text::decode_lossy(chunk), reported_error_bytes));
  }
  if (TRY(builder.wait(wait)) != 0) return fail(text::trim(errors));
  return {};
}

// The image gets its name only when it is whole, so a build that was cut off is never taken for one.
Result<> build_default_image(const os::Path& image_folder, const std::stop_token& stop) {
  // Missing tools are reported before anything is deleted.
  TRY(require_program("mmdebstrap", "mmdebstrap"));
  TRY(require_program("fakeroot", "fakeroot"));
  // Lies beside the destination, so that the rename stays within one file system.
  const auto staging = image_folder / "building";
  const auto destination = image_folder / default_vm_image();
  std::error_code error;
  fs::remove_all(staging, error);
  // Whatever is here was refused by find_image, and a folder with files in it would make the
  // rename fail.
  fs::remove_all(destination, error);
  TRY(os::create_private_folders(staging));
  // After a successful rename the staging folder is gone and this finds nothing to remove.
  const ScopeExit discard([&] { fs::remove_all(staging, error); });
  TRY(run_recipe(staging, stop));
  fs::rename(staging, destination, error);
  if (error) return os::fail_system(error);
  return {};
}

}  // namespace

std::string default_vm_image() {
  return "debian-" + crypto::sha256_hex(recipe()).substr(0, 16);
}

Result<os::Path> default_image_folder() {
  return TRY(os::cache_home()) / "tavix" / "images";
}

Result<Image> find_image(const os::Path& image_folder, const std::string& name) {
  const auto folder = image_folder / name;
  // A missing or unreadable build-id becomes empty, which below counts as no image.
  Image image{.disk = folder / "disk.img",
              .kernel = folder / "vmlinuz",
              .initrd = folder / "initrd.img",
              .build_id = os::read_file(folder / "build-id", 100).value_or("")};
  const auto readable = [](const os::Path& file) { return os::open_regular_file(file).has_value(); };
  if (image.build_id.empty() || !readable(image.disk) || !readable(image.kernel) || !readable(image.initrd)) {
    return fail("the local VM runtime is not installed: its image {} has not been built", name);
  }
  return image;
}

Result<> ensure_default_image(const os::Path& image_folder, const std::stop_token& stop) {
  const auto ensure = [&]() -> Result<> {
    TRY(os::create_private_folders(image_folder));
    // Held until the build has ended. The search comes after it because another process may have
    // finished the image during the wait.
    const auto lock = TRY(lock_folder(image_folder, stop));
    if (find_image(image_folder, default_vm_image())) return {};
    return build_default_image(image_folder, stop);
  };
  return ensure().context("could not build the VM image: ");
}

Result<> require_program(std::string_view program, std::string_view package) {
  if (!os::find_program(program)) return fail("{} was not found; install the package {}", program, package);
  return {};
}

}  // namespace tavix::vm

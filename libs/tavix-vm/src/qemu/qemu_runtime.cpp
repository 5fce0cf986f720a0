/*
 * Keeps a catalog of VMs on disk, one folder each, and boots machines from it. create() lays down
 * a folder, an overlay disk and a record, then goes through attach(), which reads the record back,
 * checks the image build, stops an earlier machine of that name and boots. The map of booted
 * machines holds weak references under a mutex, so a machine lives as long as its users hold it.
 * stop_all() trips a stop source that boots watch and that is not reset, so attach() fails from
 * then on.
 */
#include <algorithm>
#include <map>

#include <tavix/base/mutex.h>
#include <tavix/base/scope_exit.h>
#include <tavix/base/text.h>
#include <tavix/base/workers.h>
#include <tavix/json/record.h>
#include <tavix/vm/qemu_runtime.h>

#include "machine.h"

namespace tavix::vm {
namespace {

namespace fs = std::filesystem;

// A VM exists from the moment this file is in its folder until the moment it is not.
constexpr std::string_view record_file = "vm.json";
constexpr std::string_view disk_file = "disk.qcow2";
constexpr std::size_t max_record_size = 4096;

struct VmRecord {
  std::string image;
  std::string image_build;
  int processors = 0;
  int memory_mib = 0;

  static constexpr auto fields = json::fields("image", &VmRecord::image,             //
                                              "imageBuild", &VmRecord::image_build,  //
                                              "processors", &VmRecord::processors,   //
                                              "memoryMib", &VmRecord::memory_mib);
};

Result<> require_qemu() {
  TRY(require_program(qemu_program, "qemu-system-x86"));
  return require_program("qemu-img", "qemu-utils");
}

// The image is the overlay's backing file: the new disk holds just what the guest changes, and
// reads of anything else fall through to the image, which must therefore stay in place unaltered.
Result<> create_overlay(const os::Path& disk, const Image& image) {
  const os::Command command{.program = "qemu-img",
                            .arguments = {"create", "-f", "qcow2", "-F", "raw", "-b", image.disk, disk}};
  const auto run = TRY(os::run(command));
  if (!run.succeeded()) return fail(text::trim(text::decode_lossy(run.errors)));
  return {};
}

// The record goes first. If deleting the rest is cut short, the folder has no record and the next
// runtime's constructor finishes the job; the other way round, a record could outlive its disk.
Result<> delete_vm_folder(const os::Path& folder) {
  TRY(os::remove_file(folder / record_file));
  std::error_code error;
  fs::remove_all(folder, error);
  if (error) return os::fail_system(error);
  return {};
}

class QemuRuntime final : public VmRuntime {
 public:
  explicit QemuRuntime(QemuOptions options) : options_(std::move(options)) {
    // QEMU dies with this program, so all that a crash leaves is a VM half made or half deleted.
    for (const auto& name : list().value_or(std::vector<std::string>())) {
      // exists() also gives false when it fails, say for lack of permission. Checking the error
      // keeps such a VM from being deleted as if it had no record.
      std::error_code error;
      const auto folder = options_.catalog_folder / name;
      // A folder that stays is tried again at the next start.
      if (!fs::exists(folder / record_file, error) && !error) delete_vm_folder(folder).ignore();
    }
  }

  ~QemuRuntime() override { stop_all(); }

  Result<> install() override {
    TRY(require_qemu());
    return ensure_default_image(options_.image_folder, quitting_.get_token());
  }

  bool is_installed() const override {
    return require_qemu() && find_image(options_.image_folder, default_vm_image());
  }

  Result<std::shared_ptr<Machine>> create(const VmSpec& spec, const std::vector<Mount>& mounts) override {
    TRY(require_qemu());
    const auto image = TRY(find_image(options_.image_folder, spec.image));
    const auto folder = TRY(folder_of(spec.name));
    // This has to come before undo is armed, or a name already taken would cost the existing VM
    // its folder.
    if (std::error_code error; fs::exists(folder, error))
      return fail("a VM named {} exists already", spec.name);

    TRY(os::create_private_folders(folder));
    // Without its record, a folder that stays is removed at the next start.
    ScopeExit undo([&] { delete_vm_folder(folder).ignore(); });
    TRY(create_overlay(folder / disk_file, image).context("could not create the VM's disk: "));
    const VmRecord record{spec.image, image.build_id, spec.processors, spec.memory_mib};
    // Written after the disk is complete and before attach(), which reads it back. A failed boot
    // still runs undo, record and all.
    TRY(os::replace_file(folder / record_file, json::write(record)));
    auto machine = TRY(attach(spec.name, mounts));
    undo.dismiss();
    return machine;
  }

  Result<std::shared_ptr<Machine>> attach(const std::string& name,
                                          const std::vector<Mount>& mounts) override {
    TRY(require_qemu());
    const auto folder = TRY(folder_of(name));
    const auto stored =
        TRY(os::read_file(folder / record_file, max_record_size).or_fail("no such VM: " + name));
    const auto record = TRY(json::read<VmRecord>(stored).context("the VM's record is damaged: "));
    const auto image = TRY(find_image(options_.image_folder, record.image));
    if (image.build_id != record.image_build)
      return fail("the image that this VM was made from has been replaced");

    // Two QEMUs must not write to one disk, so an earlier machine has to be down before the next
    // boots.
    TRY(stop(name));
    const BootPlan plan{.spec = {name, record.image, record.processors, record.memory_mib},
                        .image = image,
                        .disk = folder / disk_file,
                        .boot_folder = folder / "boot",
                        .mounts = mounts,
                        .network = options_.guest_network};
    auto machine = TRY(boot_machine(plan, quitting_.get_token()));
    // The boot ran without the mutex, and stop_all() may have come and gone meanwhile without
    // seeing this machine. Checking under the mutex settles it: either the stop shows here, or
    // stop_all() finds the entry.
    const MutexLock lock(mutex_);
    if (quitting_.stop_requested()) return fail("the program is quitting");
    booted_[name] = machine;
    return machine;
  }

  // A missing catalog counts as empty. Folders without a record are listed too, which is how the
  // constructor finds them.
  Result<std::vector<std::string>> list() const override {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator entry(options_.catalog_folder, error), end; entry != end;
         entry.increment(error)) {
      names.push_back(entry->path().filename());
    }
    if (error && error != std::errc::no_such_file_or_directory) return os::fail_system(error);
    std::ranges::sort(names);
    return names;
  }

  Result<> remove(const std::string& name) override {
    const auto folder = TRY(folder_of(name));
    TRY(stop(name));
    return delete_vm_folder(folder);
  }

  void stop_all() override {
    // Requested before the mutex is taken, so an attach() that gets the mutex later sees it.
    quitting_.request_stop();
    Workers side_by_side;
    const MutexLock lock(mutex_);
    for (const auto& [name, booted] : booted_) {
      // The program is quitting, and QEMU ends with it.
      if (const auto machine = booted.lock()) side_by_side.post([machine] { machine->stop().ignore(); });
    }
  }

 private:
  // Names come from the database, and must not lead out of the catalog.
  Result<os::Path> folder_of(const std::string& name) const {
    // An empty name would give the catalog itself, which remove() would then delete. "vm-2"
    // passes, and "../vm" fails at its first dot.
    if (name.empty() ||
        name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") != std::string::npos) {
      return fail("not the name of a VM: {}", name);
    }
    return options_.catalog_folder / name;
  }

  // Takes the entry out under the mutex but stops the machine without it, since a guest may need
  // many seconds to power off. A name that is not booted, or whose machine is gone, is a success.
  Result<> stop(const std::string& name) {
    MutexLock lock(mutex_);
    const auto entry = booted_.extract(name);
    lock.unlock();
    const auto machine = entry ? entry.mapped().lock() : nullptr;
    return machine ? machine->stop() : Result<>();
  }

  const QemuOptions options_;
  std::stop_source quitting_;
  Mutex mutex_;
  std::map<std::string, std::weak_ptr<Machine>> booted_ GUARDED_BY(mutex_);
};

}  // namespace

std::unique_ptr<VmRuntime> open_qemu_runtime(QemuOptions options) {
  return std::make_unique<QemuRuntime>(std::move(options));
}

}  // namespace tavix::vm

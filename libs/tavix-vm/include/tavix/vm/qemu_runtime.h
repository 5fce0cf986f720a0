// VMs as QEMU processes: with KVM where the user may use it, in software otherwise. Each has a copy-on-write
// disk over one shared Debian image, gets its mounts over 9p, and runs programs through guest/agent.py.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <tavix/vm/runtime.h>

namespace tavix::vm {

// Both folders are absolute paths, and are created when first needed.
struct QemuOptions {
  // One folder for each VM. It belongs to a single runtime, which clears what a crash left in it.
  std::filesystem::path catalog_folder;
  // Several programs may share it.
  std::filesystem::path image_folder;
  // Outbound only. It includes the host's loopback, at 10.0.2.2.
  bool guest_network = true;
};

// The image that install() builds. Its name changes with its recipe.
std::string default_vm_image();
// In the user's cache.
Result<std::filesystem::path> default_image_folder();

// Starts nothing and needs no QEMU yet. Destroying it stops every VM.
std::unique_ptr<VmRuntime> open_qemu_runtime(QemuOptions options);

}  // namespace tavix::vm

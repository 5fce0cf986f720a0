#pragma once

#include <string>
#include <vector>

#include <tavix/os/process.h>
#include <tavix/vm/runtime.h>

#include "image.h"

namespace tavix::vm {

inline constexpr std::string_view qemu_program = "qemu-system-x86_64";

// All that one boot is made of.
struct BootPlan {
  VmSpec spec;
  Image image;
  os::Path disk;
  // Shared read-only with the guest, which starts from the files in it.
  os::Path boot_folder;
  std::vector<Mount> mounts;
  bool network = false;
};

// Fills the plan's boot folder, so that every boot has this program's own agent and the current mounts.
Result<> write_boot_folder(const BootPlan& plan);

// QEMU with the guest's console on its standard output, and QMP and the agent's port on the two sockets.
os::Command qemu_command(const BootPlan& plan, const os::Descriptor& monitor, const os::Descriptor& agent);

}  // namespace tavix::vm

#include "command_line.h"

#include <unistd.h>

#include <tavix/base/text.h>
#include <tavix/os/files.h>

#include "embedded/guest_files.h"

namespace tavix::vm {
namespace {

// A panic ends QEMU at once (with -no-reboot). The timer check fails on a busy host without KVM.
constexpr std::string_view kernel_options =
    "root=/dev/vda rw rootfstype=ext4 fsck.mode=skip init=/usr/sbin/tavix-init console=ttyS0 quiet panic=-1 "
    "net.ifnames=0 no_timer_check";

// A single comma would begin another property.
std::string property(const os::Path& path) {
  return text::replace_all(path.native(), ",", ",,");
}

std::string share_tag(std::size_t index) {
  return fmt::format("share{}", index);
}

// Opening /dev/kvm is not enough. A host that is itself a VM may offer a KVM whose guests need a kernel
// made for it, and ours would hang at once; a plain guest needs the processor's own virtualization.
bool kvm_is_usable() {
  constexpr std::size_t first_processor_bytes = std::size_t{64} * 1024;
  if (::access("/dev/kvm", R_OK | W_OK) != 0) return false;
  const auto file = os::open_regular_file("/proc/cpuinfo");
  if (!file) return false;
  const auto described = os::read_up_to(*file, first_processor_bytes).value_or("");
  for (const auto line : text::lines(described)) {
    const auto halves = text::split_once(line, ":");
    if (!halves || text::trim(halves->before) != "flags") continue;
    for (const auto flag : text::split(halves->after, " ")) {
      if (flag == "vmx" || flag == "svm") return true;
    }
    return false;
  }
  return false;
}

}  // namespace

Result<> write_boot_folder(const BootPlan& plan) {
  TRY(os::create_private_folders(plan.boot_folder));
  for (const auto* name : {"init.sh", "agent.py"})
    TRY(os::replace_file(plan.boot_folder / name, guest_files().at(name)));
  std::string table;
  for (std::size_t index = 0; const auto& mount : plan.mounts) {
    table += fmt::format("{} {} {}\n", share_tag(index++), mount.read_only ? "ro" : "rw", mount.guest_folder);
  }
  TRY(os::replace_file(plan.boot_folder / "mounts", table));
  return {};
}

os::Command qemu_command(const BootPlan& plan, const os::Descriptor& monitor, const os::Descriptor& agent) {
  os::Command command{.program = std::string(qemu_program),
                      .arguments = {"-nodefaults", "-no-user-config", "-no-reboot"},
                      .shared_descriptors = {monitor.get(), agent.get()}};
  const auto add = [&](std::string_view option, std::string_view value) {
    command.arguments.emplace_back(option);
    command.arguments.emplace_back(value);
  };
  const auto share = [&](std::string_view tag, const os::Path& folder, bool read_only) {
    add("-fsdev", fmt::format("local,id={},path={},security_model=none,multidevs=remap,readonly={}", tag,
                              property(folder), read_only ? "on" : "off"));
    add("-device", fmt::format("virtio-9p-pci,fsdev={0},mount_tag={0}", tag));
  };

  add("-name", plan.spec.name);
  add("-sandbox", "on,spawn=deny");
  add("-machine", "q35");
  // QEMU takes the first accelerator that works. Emulated, the plainest processor is the fastest.
  const bool has_kvm = kvm_is_usable();
  if (has_kvm) add("-accel", "kvm");
  add("-accel", "tcg");
  add("-cpu", has_kvm ? "max" : "qemu64");
  add("-smp", std::to_string(plan.spec.processors));
  add("-m", std::to_string(plan.spec.memory_mib));
  add("-device", "virtio-rng-pci");

  add("-kernel", plan.image.kernel.native());
  add("-initrd", plan.image.initrd.native());
  add("-append", kernel_options);
  add("-drive", fmt::format("file={},format=qcow2,if=virtio", property(plan.disk)));

  add("-display", "none");
  add("-serial", "stdio");
  add("-chardev", fmt::format("socket,id=monitor,fd={}", monitor.get()));
  add("-mon", "chardev=monitor,mode=control");
  add("-chardev", fmt::format("socket,id=agent,fd={}", agent.get()));
  add("-device", "virtio-serial-pci");
  add("-device", "virtserialport,chardev=agent");
  if (plan.network) {
    add("-netdev", "user,id=outbound");
    add("-device", "virtio-net-pci,netdev=outbound,romfile=");
  }

  share("boot", plan.boot_folder, true);
  for (std::size_t index = 0; const auto& mount : plan.mounts)
    share(share_tag(index++), mount.host_folder, mount.read_only);
  return command;
}

}  // namespace tavix::vm

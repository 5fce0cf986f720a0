#include <algorithm>
#include <atomic>

#include <tavix/base/log.h>
#include <tavix/base/uuid.h>
#include <tavix/vm/pool.h>

#include "gate.h"
#include "guest_lane.h"

namespace tavix::vm {

using core::SandboxError;

// A name's gate is held to boot, wake, pause, stop or remove that VM, to change its count of leases, and to
// put its entry into the pool or take it out.
struct VmPoolEntry {
  std::shared_ptr<const VmSession> session;
  std::shared_ptr<Gate> gate;
  std::atomic<int> leases = 0;
  // Larger means used more recently. Guarded by the pool's mutex.
  std::uint64_t generation = 0;

  MicroVm& vm() const { return *session->vm; }
};

struct VmPool::Request {
  const core::SandboxSettings& settings;
  std::vector<Mount> mounts;
};

namespace {

constexpr Log logger{"tavix_vm::vm"};

constexpr std::size_t vm_pool_limit = 2;
constexpr std::string_view vm_name_prefix = "tavix-";
constexpr int vm_processors = 2;
constexpr int vm_memory_mib = 1024;

SandboxError acquire_failed(const Error& error) {
  return SandboxError::acquire_failed(error.message());
}

Result<void, SandboxError> wake_vm_desktop(MicroVm& vm, Clock& clock, const std::stop_token& stop) {
  TRY(vm.resume());
  return vm.boot_desktop(clock, stop);
}

// A new viewer wakes the VM, which may have been paused since its turn.
OpenLane lane_opener(std::shared_ptr<MicroVm> vm, std::shared_ptr<Gate> gate, Clock& clock) {
  return [vm = std::move(vm), gate = std::move(gate),
          &clock](const std::stop_token& stop) -> Result<std::unique_ptr<RfbLane>> {
    const auto pass = gate->enter(Wait::until_stopped(stop));
    if (!pass) return fail("the relay is stopping");
    TRY(wake_vm_desktop(*vm, clock, stop));
    return open_guest_lane(vm->machine());
  };
}

}  // namespace

VmLease::VmLease(std::shared_ptr<VmPoolEntry> entry) : entry_(std::move(entry)) {
  ++entry_->leases;
}

VmLease::~VmLease() {
  if (!entry_) return;
  const auto pass = entry_->gate->enter();
  if (--entry_->leases > 0) return;
  if (const auto paused = entry_->vm().pause(); !paused) {
    logger.warn("could not suspend {}: {}", entry_->vm().name(), paused.error().message());
  }
}

const std::shared_ptr<const VmSession>& VmLease::session() const {
  return entry_->session;
}

VmPool::VmPool(VmRuntime& runtime, Clock& clock, RelayOptions relay_options)
    : runtime_(runtime), clock_(clock), relay_options_(std::move(relay_options)) {}

Result<VmLease, SandboxError> VmPool::acquire_thread_vm(const std::string& image,
                                                        const std::string& stored_name,
                                                        const core::SandboxSettings& settings) {
  auto mounts = TRY(mounts_for(settings).map_error(acquire_failed));
  const Request request{settings, std::move(mounts)};
  auto acquired = [&] {
    if (!stored_name.empty()) {
      auto reused = reuse(stored_name, request);
      if (reused || settings.stopping.stop_requested()) return reused;
    }
    return create(image, request);
  }();
  if (acquired) evict();
  return acquired;
}

Result<VmLease, SandboxError> VmPool::reuse(const std::string& name, const Request& request) {
  const auto gate = gate_of(name);
  const auto pass = gate->enter();

  if (const auto entry = find(name)) {
    if (entry->leases > 0 || entry->vm().mounts() == request.mounts) {
      const auto woken = wake_vm_desktop(entry->vm(), clock_, request.settings.stopping);
      if (woken) return lease(entry);
      if (request.settings.stopping.stop_requested()) return fail(woken.error());
      logger.warn("could not wake the pooled VM {} ({}); restarting it", name, woken.error().message());
    }
    retire(*entry);
  }

  auto attached = [&]() -> Result<VmLease, SandboxError> {
    auto machine = TRY(runtime_.attach(name, request.mounts).map_error(acquire_failed));
    return admit(name, std::move(machine), request);
  }();
  if (!attached)
    logger.warn("could not reattach VM {} ({}); creating a fresh machine", name, attached.error().message());
  return attached;
}

Result<VmLease, SandboxError> VmPool::create(const std::string& image, const Request& request) {
  const VmSpec spec{.name = std::string(vm_name_prefix) + new_id(),
                    .image = image,
                    .processors = vm_processors,
                    .memory_mib = vm_memory_mib};
  const auto gate = gate_of(spec.name);
  const auto pass = gate->enter();
  auto machine = TRY(runtime_.create(spec, request.mounts).map_error(acquire_failed));
  return admit(spec.name, std::move(machine), request);
}

Result<VmLease, SandboxError> VmPool::admit(const std::string& name, std::shared_ptr<Machine> machine,
                                            const Request& request) {
  auto vm = std::make_shared<MicroVm>(runtime_, name, std::move(machine), request.mounts, request.settings);
  TRY(vm->boot_desktop(clock_, request.settings.stopping));

  const auto entry = std::make_shared<VmPoolEntry>();
  entry->gate = gate_of(name);
  auto relay = TRY(
      DesktopRelay::start(lane_opener(vm, entry->gate, clock_), relay_options_).map_error(acquire_failed));
  entry->session = std::make_shared<VmSession>(std::move(vm), std::move(relay));
  return lease(entry);
}

VmLease VmPool::lease(const std::shared_ptr<VmPoolEntry>& entry) {
  const std::lock_guard lock(mutex_);
  entry->generation = next_generation_++;
  entries_.emplace(entry->vm().name(), entry);
  return VmLease(entry);
}

void VmPool::retire(const VmPoolEntry& entry) {
  const auto& name = entry.vm().name();
  {
    const std::lock_guard lock(mutex_);
    entries_.erase(name);
  }
  if (const auto stopped = entry.vm().machine().stop(); !stopped) {
    logger.warn("could not stop the idle VM {}: {}", name, stopped.error().message());
  }
}

void VmPool::evict() {
  while (const auto entry = surplus_entry()) {
    const auto pass = entry->gate->enter();
    if (surplus_entry() == entry) retire(*entry);
  }
}

Result<std::vector<std::string>, SandboxError> VmPool::prune_orphan_vms(std::span<const std::string> keep) {
  const auto names = TRY(runtime_.list().map_error(acquire_failed));
  std::vector<std::string> removed;
  for (const auto& name : names) {
    if (!name.starts_with(vm_name_prefix) || std::ranges::find(keep, name) != keep.end()) continue;
    // A taken gate means that the VM is in use, perhaps booting and not yet stored anywhere.
    const auto gate = gate_of(name);
    const auto pass = gate->enter(Wait::at_most(0s));
    if (!pass || find(name)) continue;
    if (const auto outcome = runtime_.remove(name)) {
      removed.push_back(name);
    } else {
      logger.warn("could not prune orphan VM {}: {}", name, outcome.error().message());
    }
  }
  return removed;
}

Result<void, SandboxError> VmPool::ensure_vm_runtime() {
  return runtime_.install().map_error(acquire_failed);
}

bool VmPool::vm_runtime_present() const {
  return runtime_.is_installed();
}

std::shared_ptr<Gate> VmPool::gate_of(const std::string& name) {
  const std::lock_guard lock(mutex_);
  std::erase_if(gates_, [](const auto& known) { return known.second.expired(); });
  auto gate = gates_[name].lock();
  if (!gate) gates_[name] = gate = std::make_shared<Gate>();
  return gate;
}

std::shared_ptr<VmPoolEntry> VmPool::find(const std::string& name) {
  const std::lock_guard lock(mutex_);
  const auto found = entries_.find(name);
  return found == entries_.end() ? nullptr : found->second;
}

// The idle entry used least recently, while the pool is over its limit.
std::shared_ptr<VmPoolEntry> VmPool::surplus_entry() {
  const std::lock_guard lock(mutex_);
  if (entries_.size() <= vm_pool_limit) return nullptr;
  std::shared_ptr<VmPoolEntry> oldest;
  for (const auto& [name, entry] : entries_) {
    if (entry->leases == 0 && (!oldest || entry->generation < oldest->generation)) oldest = entry;
  }
  return oldest;
}

}  // namespace tavix::vm

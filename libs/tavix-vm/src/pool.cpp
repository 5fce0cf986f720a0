#include <algorithm>
#include <atomic>

#include <tavix/base/log.h>
#include <tavix/base/uuid.h>
#include <tavix/vm/pool.h>

#include "gate.h"
#include "guest_lane.h"

namespace tavix::vm {

using core::SandboxError;

namespace {
constexpr Log logger{"tavix_vm::vm"};
}  // namespace

// Who is using one boot of a VM. The gate of its name is held to boot, wake, pause, stop or remove the VM, to
// change its count of leases, and to put its entry into the pool or take it out.
struct VmUse {
  std::shared_ptr<MicroVm> vm;
  std::shared_ptr<Gate> gate;
  std::atomic<int> leases = 0;
  // Paused under a viewer, the VM would look live, and get the keys typed meanwhile when it wakes. Unlike a
  // lease, a viewer does not keep it from being stopped: that ends the view, which the window can tell.
  std::atomic<int> viewers = 0;
  bool retired = false;

  void pause_if_unused() const {
    if (leases > 0 || viewers > 0 || retired) return;
    if (const auto paused = vm->pause(); !paused) {
      logger.warn("could not suspend {}: {}", vm->name(), paused.error().message());
    }
  }
};

struct VmPoolEntry {
  std::shared_ptr<const VmSession> session;
  // Shared with the session's relay, which may outlive the entry.
  std::shared_ptr<VmUse> use;
  // Larger means used more recently. Guarded by the pool's mutex.
  std::uint64_t generation = 0;

  MicroVm& vm() const { return *session->vm; }
};

struct VmPool::Request {
  const core::SandboxSettings& settings;
  std::vector<Mount> mounts;
};

namespace {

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

// Counts its viewer for as long as it is open. Made with the gate held.
class WatchedLane final : public RfbLane {
 public:
  WatchedLane(std::unique_ptr<RfbLane> lane, std::shared_ptr<VmUse> use, std::stop_token relay_stopping)
      : lane_(std::move(lane)), use_(std::move(use)), relay_stopping_(std::move(relay_stopping)) {
    ++use_->viewers;
  }

  ~WatchedLane() override {
    lane_.reset();
    --use_->viewers;
    // Whoever stops the relay may hold the gate, and waits for this thread.
    if (const auto pass = use_->gate->enter(Wait::until_stopped(relay_stopping_))) use_->pause_if_unused();
  }

  Result<> write(std::string_view bytes) override { return lane_->write(bytes); }
  Result<std::string> read(const Wait& wait) override { return lane_->read(wait); }

 private:
  std::unique_ptr<RfbLane> lane_;
  const std::shared_ptr<VmUse> use_;
  const std::stop_token relay_stopping_;
};

// A new viewer wakes the VM, which may have been paused since its turn.
OpenLane lane_opener(std::shared_ptr<VmUse> use, Clock& clock) {
  return [use = std::move(use), &clock](const std::stop_token& stop) -> Result<std::unique_ptr<RfbLane>> {
    const auto pass = use->gate->enter(Wait::until_stopped(stop));
    if (!pass) return fail("the relay is stopping");
    TRY(wake_vm_desktop(*use->vm, clock, stop));
    auto lane = TRY(open_guest_lane(use->vm->machine()));
    return std::make_unique<WatchedLane>(std::move(lane), use, stop);
  };
}

}  // namespace

VmLease::VmLease(std::shared_ptr<VmPoolEntry> entry) : entry_(std::move(entry)) {
  ++entry_->use->leases;
}

VmLease::~VmLease() {
  if (!entry_) return;
  auto& use = *entry_->use;
  const auto pass = use.gate->enter();
  --use.leases;
  use.pause_if_unused();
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
    if (entry->use->leases > 0 || entry->vm().mounts() == request.mounts) {
      const auto woken = wake_vm_desktop(entry->vm(), clock_, request.settings.stopping);
      if (woken) return lease(entry);
      if (request.settings.stopping.stop_requested()) return fail(woken.error());
      // A restart would end what the other turn is doing; this one gets a machine of its own instead.
      if (entry->use->leases > 0) {
        logger.warn("could not wake the pooled VM {} ({}); creating a fresh machine", name,
                    woken.error().message());
        return fail(woken.error());
      }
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
  entry->use = std::make_shared<VmUse>();
  entry->use->vm = vm;
  entry->use->gate = gate_of(name);
  auto relay =
      TRY(DesktopRelay::start(lane_opener(entry->use, clock_), relay_options_).map_error(acquire_failed));
  entry->session = std::make_shared<VmSession>(std::move(vm), std::move(relay));
  return lease(entry);
}

VmLease VmPool::lease(const std::shared_ptr<VmPoolEntry>& entry) {
  const MutexLock lock(mutex_);
  entry->generation = next_generation_++;
  entries_.emplace(entry->vm().name(), entry);
  return VmLease(entry);
}

void VmPool::retire(const VmPoolEntry& entry) {
  const auto& name = entry.vm().name();
  entry.use->retired = true;
  {
    const MutexLock lock(mutex_);
    entries_.erase(name);
  }
  if (const auto stopped = entry.vm().machine().stop(); !stopped) {
    logger.warn("could not stop the idle VM {}: {}", name, stopped.error().message());
  }
}

void VmPool::evict() {
  while (const auto entry = surplus_entry()) {
    const auto pass = entry->use->gate->enter();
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
  const MutexLock lock(mutex_);
  std::erase_if(gates_, [](const auto& known) { return known.second.expired(); });
  auto gate = gates_[name].lock();
  if (!gate) gates_[name] = gate = std::make_shared<Gate>();
  return gate;
}

std::shared_ptr<VmPoolEntry> VmPool::find(const std::string& name) {
  const MutexLock lock(mutex_);
  const auto found = entries_.find(name);
  return found == entries_.end() ? nullptr : found->second;
}

// The idle entry used least recently, while the pool is over its limit.
std::shared_ptr<VmPoolEntry> VmPool::surplus_entry() {
  const MutexLock lock(mutex_);
  if (entries_.size() <= vm_pool_limit) return nullptr;
  std::shared_ptr<VmPoolEntry> oldest;
  for (const auto& [name, entry] : entries_) {
    if (entry->use->leases == 0 && (!oldest || entry->generation < oldest->generation)) oldest = entry;
  }
  return oldest;
}

}  // namespace tavix::vm

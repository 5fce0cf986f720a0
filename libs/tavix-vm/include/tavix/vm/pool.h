// Local VMs for chat turns:
//
//   const auto lease = TRY(pool.acquire_thread_vm(default_vm_image(), stored_name, settings));
//   lease.session()->vm                  the turn's SandboxBackend and ComputerBackend
//   lease.session()->vm->name()          to store with the thread and the bot
//   lease.session()->relay->page_url()   the live view, which answers for as long as the session is held
#pragma once

#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <tavix/base/mutex.h>
#include <tavix/vm/desktop_relay.h>
#include <tavix/vm/micro_vm.h>

namespace tavix::vm {

class Gate;
struct VmPoolEntry;

struct VmSession {
  std::shared_ptr<MicroVm> vm;
  std::unique_ptr<DesktopRelay> relay;
};

// Keeps a VM running. The VM is paused once it has neither a lease nor a viewer.
class VmLease {
 public:
  VmLease(VmLease&&) noexcept = default;
  VmLease& operator=(VmLease&&) = delete;
  ~VmLease();

  const std::shared_ptr<const VmSession>& session() const;

 private:
  friend class VmPool;
  explicit VmLease(std::shared_ptr<VmPoolEntry> entry);

  std::shared_ptr<VmPoolEntry> entry_;
};

// Keeps the two VMs used last, and any others that are in use; older ones are stopped and boot again when
// asked for. The program has one. The runtime and the clock must outlive it and every session.
// Safe on any thread: whatever happens to one VM happens one step at a time.
class VmPool {
 public:
  VmPool(VmRuntime& runtime, Clock& clock, RelayOptions relay_options);

  // The VM of that name with its desktop up, or a fresh one when the name is empty or that VM cannot be had.
  // A VM that nobody else is using is restarted when the settings' folders are not those it has mounted.
  Result<VmLease, core::SandboxError> acquire_thread_vm(const std::string& image,
                                                        const std::string& stored_name,
                                                        const core::SandboxSettings& settings);

  // Deletes this program's VMs that are neither named in `keep` nor in use, and returns their names.
  Result<std::vector<std::string>, core::SandboxError> prune_orphan_vms(std::span<const std::string> keep);

  Result<void, core::SandboxError> ensure_vm_runtime();
  bool vm_runtime_present() const;

 private:
  struct Request;

  Result<VmLease, core::SandboxError> reuse(const std::string& name, const Request& request);
  Result<VmLease, core::SandboxError> create(const std::string& image, const Request& request);
  Result<VmLease, core::SandboxError> admit(const std::string& name, std::shared_ptr<Machine> machine,
                                            const Request& request);
  VmLease lease(const std::shared_ptr<VmPoolEntry>& entry);
  void retire(const VmPoolEntry& entry);
  void evict();

  std::shared_ptr<Gate> gate_of(const std::string& name);
  std::shared_ptr<VmPoolEntry> find(const std::string& name);
  std::shared_ptr<VmPoolEntry> surplus_entry();

  VmRuntime& runtime_;
  Clock& clock_;
  const RelayOptions relay_options_;

  // Never held while waiting for a gate or a VM.
  Mutex mutex_;
  std::map<std::string, std::weak_ptr<Gate>> gates_ GUARDED_BY(mutex_);
  std::map<std::string, std::shared_ptr<VmPoolEntry>> entries_ GUARDED_BY(mutex_);
  std::uint64_t next_generation_ GUARDED_BY(mutex_) = 0;
};

}  // namespace tavix::vm

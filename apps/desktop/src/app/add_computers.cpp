/*
 * Offers cloud sandboxes and local virtual machines to chat as computers of one shape, a sandbox
 * and a desktop, whichever kind lies behind them. Two adapters turn E2B sessions and leases from
 * the VM pool into that shape. The setup function builds the service, the runtime and the pool
 * beneath them, and has the machines stopped at quit.
 */
#include <tavix/e2b/service.h>
#include <tavix/e2b/session.h>
#include <tavix/vm/pool.h>
#include <tavix/vm/qemu_runtime.h>

#include "app/features.h"
#include "assembly/assembly.h"
#include "chat/computers.h"
#include "context/identity.h"
#include "system/server_origin.h"

namespace tavix::app {
namespace {

class E2bComputers final : public chat::CloudComputers {
 public:
  explicit E2bComputers(const e2b::E2bService& service) : service_(service) {}

  Result<chat::CloudSandbox> connect(const std::string& api_key, const E2bRef& reference,
                                     const core::SandboxSettings& settings) override {
    // The id and the domain come from the stored reference, and the result carries them anew from
    // the session. A sandbox from create can so be found again by passing its reference to
    // connect.
    return as_computer(TRY(e2b::E2bSession::connect(service_.desktop_client(api_key), settings,
                                                    reference.sandbox_id, reference.domain)));
  }

  Result<chat::CloudSandbox> create(const std::string& api_key,
                                    const core::SandboxSettings& settings) override {
    return as_computer(TRY(e2b::E2bSession::create(service_.desktop_client(api_key), settings)));
  }

 private:
  // One session serves as both sandbox and desktop. Each holds a share of it, so it lives until
  // the last of them is let go.
  static chat::CloudSandbox as_computer(const std::shared_ptr<e2b::E2bSession>& session) {
    return {.reference = {session->sandbox_id(), session->domain()},
            .computer = {.sandbox = session, .desktop = session}};
  }

  const e2b::E2bService& service_;
};

class PooledVms final : public chat::LocalComputers {
 public:
  explicit PooledVms(vm::VmPool& pool) : pool_(pool) {}

  Result<chat::LeasedVm> acquire_thread_vm(const std::string& name,
                                           const core::SandboxSettings& settings) override {
    // The session is taken out before the lease is moved into the result below; asking the lease
    // for it after the move would read an emptied object.
    auto lease = TRY(pool_.acquire_thread_vm(vm::default_vm_image(), name, settings));
    const auto session = lease.session();
    // The machine itself is both sandbox and desktop. The desktop also holds the session, because
    // the relay that serves the page belongs to it and not to the machine.
    return chat::LeasedVm{.name = session->vm->name(),
                          .computer = {.sandbox = session->vm, .desktop = session->vm, .local_vm = true},
                          .desktop = {.page_url = session->relay->page_url(), .hold = session},
                          .lease = std::make_shared<vm::VmLease>(std::move(lease))};
  }

  Result<> prune_orphan_vms(std::span<const std::string> referenced_names) override {
    // Only a failure is passed on; whatever else the pool reports about the pruning is dropped.
    TRY(pool_.prune_orphan_vms(referenced_names));
    return {};
  }

 private:
  vm::VmPool& pool_;
};

// Gives one or two origins: the embedded one always, and the server's after it if one can be read
// from the data folder. Having none is no error.
std::vector<std::string> window_origins(const os::Path& data_folder) {
  std::vector origins{std::string(context::embedded_origin)};
  if (auto server = system::read_server_origin(data_folder)) origins.push_back(std::move(*server));
  return origins;
}

}  // namespace

ComputerParts add_computers(Assembly& assembly) {
  const auto& data_folder = assembly.data_folder;
  auto& cloud = assembly.make<e2b::E2bService>(assembly.http, assembly.deployment.e2b_api_origin,
                                               assembly.deployment.e2b_domain);
  auto& cloud_computers = assembly.make<E2bComputers>(cloud);

  // The runtime is kept by the assembly because the pool and the quit action refer to it. Images
  // go to the data folder only where there is no default folder for them.
  auto& runtime = assembly.keep(
      vm::open_qemu_runtime({.catalog_folder = data_folder / "vms",
                             .image_folder = vm::default_image_folder().value_or(data_folder / "images"),
                             .guest_network = assembly.guest_network}));
  // The origins are read once, when the pool is made, so a server origin saved later is not picked
  // up by this pool.
  auto& pool = assembly.make<vm::VmPool>(runtime, assembly.clock,
                                         vm::RelayOptions{.window_origins = window_origins(data_folder)});
  // Stopping goes to the runtime and not through the pool's leases, so it does not wait for chats
  // to give their machines back.
  assembly.on_quit(QuitStep::LocalVms, [&runtime] { runtime.stop_all(); });
  return {
      .cloud_service = cloud, .vms = pool, .cloud = cloud_computers, .local = assembly.make<PooledVms>(pool)};
}

}  // namespace tavix::app

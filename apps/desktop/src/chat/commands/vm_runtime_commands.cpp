/*
 * Registers the commands that report whether the VM runtime is present and that install it when
 * needed. After a successful install, VMs that no bot refers to are pruned. The outcome goes out
 * both as an event and as the command's answer.
 */
#include <tavix/vm/pool.h>

#include "chat/commands/commands.h"
#include "chat/log.h"
#include "chat_store/bots.h"
#include "ipc/command_table.h"
#include "ipc/event_bus.h"

namespace tavix::chat {
namespace {

// Here supported keeps its default, so only runtime_installed varies between answers.
struct VmRuntimeStatus {
  bool supported = true;
  bool runtime_installed = false;

  static constexpr auto fields = json::fields("supported", &VmRuntimeStatus::supported,  //
                                              "runtimeInstalled", &VmRuntimeStatus::runtime_installed);
};

struct VmReadiness {
  bool ready = false;

  static constexpr auto fields = json::fields("ready", &VmReadiness::ready);
};
const ipc::Event<VmReadiness> vm_event{"chat://vm"};

// Without the list of names, every VM would look like an orphan.
Result<> prune_orphan_vms(ChatStore& store, vm::VmPool& pool) {
  const auto referenced = TRY(store.bots().referenced_vm_names());
  for (const auto& name : TRY(pool.prune_orphan_vms(referenced))) logger.info("pruned orphaned VM {}", name);
  return {};
}

}  // namespace

void add_vm_runtime_commands(ipc::CommandTable& table, ChatStore& store, vm::VmPool& pool,
                             ipc::EventBus& events) {
  table.declare(vm_event);
  table.add("chat_vm_status", {},
            [&] { return VmRuntimeStatus{.runtime_installed = pool.vm_runtime_present()}; });

  table.add("chat_vm_runtime_ensure", {}, [&] {
    auto installed = pool.ensure_vm_runtime();
    // Pruning is extra work: its failure is logged as a warning and does not turn a good install
    // into a failed one.
    if (installed) warn_on_failure("could not prune orphaned VMs", prune_orphan_vms(store, pool));
    // Sent after a failure as well, with ready false, so that listeners hear of either outcome.
    events.emit(vm_event, VmReadiness{installed.has_value()});
    return installed;
  });
}

}  // namespace tavix::chat

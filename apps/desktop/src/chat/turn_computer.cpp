/*
 * Gives a turn the computer that its environment calls for: a cloud sandbox, a local VM, or
 * nothing for the host. Each of the first two paths reuses the stored reference where it can,
 * stores a changed one for later turns, and returns the computer with a lease whose end gives it
 * up. The caller must therefore keep the result for as long as the agent works on it.
 */
#include "chat/turn_computer.h"

#include <tavix/base/scope_exit.h>

#include "chat/computers.h"
#include "chat/events.h"
#include "chat/log.h"

namespace tavix::chat {
namespace {

// A stored sandbox that cannot be resumed is no error: that failure is dropped and a new sandbox
// is created. Its new id then tells start_cloud_sandbox to store the reference.
Result<CloudSandbox> reach_cloud_sandbox(const TurnServices& services, const PreparedTurn& turn) {
  auto& cloud = services.cloud_computers;
  const core::LocalSandboxConfig settings{.workspace = turn.workspace,
                                          .stopping = services.workers.stopping()};
  const auto& stored = turn.bot.sandbox.e2b;
  if (!stored.sandbox_id.empty()) {
    if (auto resumed = cloud.connect(turn.cloud_api_key, stored, settings)) return resumed;
  }
  return cloud.create(turn.cloud_api_key, settings);
}

Result<TurnComputer> start_cloud_sandbox(const TurnServices& services, const PreparedTurn& turn) {
  const auto cloud = TRY(reach_cloud_sandbox(services, turn).context("could not start the cloud computer: "));
  // A running sandbox costs money, so its pause is arranged before anything else can fail.
  auto pause = [sandbox = cloud.computer.sandbox] {
    warn_on_failure("could not pause the cloud computer", sandbox->pause());
  };
  // The pause sits behind a shared pointer, so copies of the TurnComputer share it and it runs
  // once, when the last of them goes.
  TurnComputer computer{cloud.computer, std::make_shared<ScopeExit<decltype(pause)>>(std::move(pause))};

  // A resumed sandbox kept its id and needs no write. If the write fails, the turn gets the error,
  // and the lease made above pauses the sandbox on the way out.
  if (cloud.reference.sandbox_id != turn.bot.sandbox.e2b.sandbox_id) {
    TRY(services.store.bots().update_bot_sandbox(
        turn.bot.id, [&](BotSandbox& sandbox) { sandbox.e2b = cloud.reference; }));
  }
  return computer;
}

// The bot's VM goes before the thread's: with none on the bot and "vm-a" on the thread, "vm-a" is
// asked for. Both may be empty on a first turn.
Result<LeasedVm> acquire_vm(const TurnServices& services, const PreparedTurn& turn) {
  const auto& name = turn.bot.sandbox.vm.empty() ? turn.thread.vm_ref : turn.bot.sandbox.vm;
  return services.local_computers.acquire_thread_vm(
      name, {.workspace = turn.workspace, .grants = turn.grants, .stopping = services.workers.stopping()});
}

// Without the list of names, every VM would look like an orphan.
Result<> prune_orphan_vms(const TurnServices& services) {
  const auto referenced = TRY(services.store.bots().referenced_vm_names());
  return services.local_computers.prune_orphan_vms(referenced);
}

// Failures here are logged and no more, because the VM is already up and the turn can go on
// without a stored name.
void remember_vm(const TurnServices& services, const PreparedTurn& turn, const std::string& name) {
  if (name != turn.thread.vm_ref) {
    warn_on_failure("could not persist the thread's VM reference",
                    services.store.threads().set_thread_vm_ref(turn.thread.id, name));
  }
  if (name != turn.bot.sandbox.vm) {
    warn_on_failure("could not persist the agent's VM reference",
                    services.store.bots().update_bot_sandbox(
                        turn.bot.id, [&](BotSandbox& sandbox) { sandbox.vm = name; }));
    // Follows the update above because pruning reads the names in use back from the store, where
    // the VM just acquired must already stand.
    warn_on_failure("could not prune orphan VMs", prune_orphan_vms(services));
  }
}

Result<TurnComputer> start_vm(const TurnServices& services, const PreparedTurn& turn) {
  auto vm = TRY(acquire_vm(services, turn).context("could not start the local microVM: "));
  remember_vm(services, turn, vm.name);
  // In this order, a window that asks for the view as soon as it hears of it finds it.
  services.desktops.insert(turn.thread.id, vm.desktop);
  services.events.emit(desktop_event, ChatDesktop{turn.thread.id, vm.desktop.page_url});
  return TurnComputer{std::move(vm.computer), std::move(vm.lease)};
}

}  // namespace

Result<TurnComputer> start_computer(const TurnServices& services, const PreparedTurn& turn) {
  if (turn.environment == ComputerKind::E2b) return start_cloud_sandbox(services, turn);
  if (turn.environment == ComputerKind::Vm) return start_vm(services, turn);
  return TurnComputer();
}

}  // namespace tavix::chat

/*
 * Makes the mobile control from the relay's settings and the services that a remote user works on.
 * Its commands are registered at once, but the control itself is started only at the Mobile step.
 */
#include "app/features.h"
#include "approval/approval_broker.h"
#include "assembly/assembly.h"
#include "chat/turns.h"
#include "mobile/mobile_control.h"
#include "updates/update_gate.h"

namespace tavix::app {

void add_mobile(Assembly& assembly, ChatStore& store, const updates::UpdateGate& gate,
                const BridgeParts& bridge, const ChatParts& chat) {
  auto& control = assembly.make<mobile::MobileControl>(
      mobile::RelayOptions{.origin = assembly.deployment.mobile_relay_origin,
                           .network = assembly.http.options()},
      mobile::RemoteServices{.store = store,
                             .turns = chat.turns,
                             .running = chat.running,
                             .approvals = bridge.approvals,
                             .gate = gate},
      *assembly.credentials, assembly.workers);
  control.add_commands(assembly.commands);
  // Mobile sorts before Mail in StartStep, so this action runs before the inbox poll starts,
  // whichever of the two features was added first.
  assembly.on_start(StartStep::Mobile,
                    [&control, &events = assembly.events] { control.start_mobile_control(events); });
}

}  // namespace tavix::app

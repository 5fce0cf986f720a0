/*
 * Builds the phone control from the assembly's parts, registers its commands at once and leaves
 * its start to the Mobile step.
 */
#include "mobile/add_mobile.h"

#include "assembly/assembly.h"
#include "mobile/mobile_control.h"

namespace tavix::mobile {

void add_mobile(Assembly& assembly, RemoteServices services) {
  auto& control = assembly.make<MobileControl>(
      RelayOptions{.origin = assembly.deployment.mobile_relay_origin, .network = assembly.http.options()},
      services, *assembly.credentials, assembly.workers);
  control.add_commands(assembly.commands);
  // The step holds references, so the control and the events must still exist when it runs.
  assembly.on_start(StartStep::Mobile,
                    [&control, &events = assembly.events] { control.start_mobile_control(events); });
}

}  // namespace tavix::mobile

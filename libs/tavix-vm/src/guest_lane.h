#pragma once

#include <tavix/vm/desktop_relay.h>
#include <tavix/vm/runtime.h>

namespace tavix::vm {

// Reaches the guest's VNC server through `nc`, so the guest needs no network and opens no port on the host.
Result<std::unique_ptr<RfbLane>> open_guest_lane(Machine& machine);

}  // namespace tavix::vm

#pragma once

namespace tavix {
class Assembly;
}

namespace tavix::updates {

class UpdateGate;

// The update state and its checks; the gate is what all new work asks first.
UpdateGate& add_updates(Assembly& assembly);

}  // namespace tavix::updates

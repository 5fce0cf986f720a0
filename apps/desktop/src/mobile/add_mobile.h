#pragma once

#include "mobile/remote_commands.h"

namespace tavix {
class Assembly;
}

namespace tavix::mobile {

// The phone's relay connection and its commands.
void add_mobile(Assembly& assembly, RemoteServices services);

}  // namespace tavix::mobile

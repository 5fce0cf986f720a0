#pragma once

namespace tavix {
class Assembly;
class ChatStore;
}  // namespace tavix

namespace tavix::updates {
class UpdateGate;
}

namespace tavix::system {

// The settings that act on the desktop, and the commands of the desktop and of this build.
void add_system(Assembly& assembly, ChatStore& store, const updates::UpdateGate& gate);

}  // namespace tavix::system

#pragma once

namespace tavix::ipc {
class CommandTable;
}
namespace tavix::updates {
class UpdateGate;
}

namespace tavix::chat {

class RunningThreads;
class Turns;

// Sending a message, cancelling its turn, and asking which threads are busy.
void add_turn_commands(ipc::CommandTable& table, Turns& turns, RunningThreads& running,
                       const updates::UpdateGate& gate);

}  // namespace tavix::chat

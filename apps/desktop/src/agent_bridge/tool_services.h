#pragma once

#include "agent_bridge/tool_plugs.h"

namespace tavix {
class ChatStore;
class Clock;
class KnownSecrets;
class MemoryStore;
class Workers;
}  // namespace tavix

namespace tavix::os {
class CommandLedger;
}

namespace tavix::agent_bridge {

// The parts of the application that tools work on. All last as long as the program.
struct ToolServices {
  ChatStore& store;
  MemoryStore& memory;
  Clock& clock;
  Workers& workers;
  const ToolPlugs& plugs;
  // Taken out of every tool's output and failure, wherever the tool got them.
  const KnownSecrets& secrets;
  // Records the commands that run on this computer; none in tests that need no record.
  os::CommandLedger* commands = nullptr;
};

}  // namespace tavix::agent_bridge

#pragma once

namespace tavix {
class Assembly;
class ChatStore;
class MemoryStore;
}  // namespace tavix

namespace tavix::approval {
class ApprovalBroker;
}

namespace tavix::e2b {
class E2bService;
}

namespace tavix::vm {
class VmPool;
}

namespace tavix::chat {

class ChatGptConnections;
class DesktopRegistry;
class MailboxProvisioning;
class ModelConnector;
class RunningThreads;

struct ChatCommandParts {
  ChatStore& store;
  const ModelConnector& models;
  RunningThreads& running;
  DesktopRegistry& desktops;
  MemoryStore& memory;
  approval::ApprovalBroker& approvals;
  const e2b::E2bService& cloud;
  vm::VmPool& vms;
  MailboxProvisioning& mailboxes;
  ChatGptConnections& chatgpt;
};

// The commands of bots, providers, settings, threads, workspaces, memory, computers and routines.
void add_chat_commands(Assembly& assembly, const ChatCommandParts& parts);

}  // namespace tavix::chat

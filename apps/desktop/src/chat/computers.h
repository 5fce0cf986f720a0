// Where a turn gets a computer other than the host. Both are called from many turns at once.
#pragma once

#include <memory>
#include <span>
#include <string>

#include <tavix/core/local_sandbox.h>

#include "agent_bridge/agent_turn.h"
#include "chat/desktop_registry.h"
#include "chat_store/bots.h"

namespace tavix::chat {

struct CloudSandbox {
  E2bRef reference;
  agent_bridge::IsolatedComputer computer;
};

class CloudComputers {
 public:
  virtual ~CloudComputers() = default;

  // Resumes a sandbox that is paused.
  virtual Result<CloudSandbox> connect(const std::string& api_key, const E2bRef& reference,
                                       const core::LocalSandboxConfig& settings) = 0;
  virtual Result<CloudSandbox> create(const std::string& api_key,
                                      const core::LocalSandboxConfig& settings) = 0;
};

struct LeasedVm {
  std::string name;
  agent_bridge::IsolatedComputer computer;
  LiveDesktop desktop;
  // The pool does not stop the VM while this is kept.
  std::shared_ptr<void> lease;
};

class LocalComputers {
 public:
  virtual ~LocalComputers() = default;

  // The VM of that name, or else a fresh one; the name may be empty.
  virtual Result<LeasedVm> acquire_thread_vm(const std::string& name,
                                             const core::LocalSandboxConfig& settings) = 0;
  virtual Result<> prune_orphan_vms(std::span<const std::string> referenced_names) = 0;
};

}  // namespace tavix::chat

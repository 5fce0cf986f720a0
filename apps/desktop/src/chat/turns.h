#pragma once

#include <filesystem>

#include <tavix/base/known_secrets.h>
#include <tavix/base/workers.h>

#include "chat/running_threads.h"
#include "chat/turn_request.h"

namespace tavix::approval {
class ApprovalBroker;
}
namespace tavix::ipc {
class EventBus;
}

namespace tavix::chat {

class CloudComputers;
class DesktopRegistry;
class LocalComputers;
class ModelConnector;

// All of these outlive the workers' tasks.
struct TurnServices {
  ChatStore& store;
  ModelConnector& models;
  agent_bridge::AgentTurnRunner& runner;
  approval::ApprovalBroker& approvals;
  RunningThreads& running;
  CloudComputers& cloud_computers;
  LocalComputers& local_computers;
  DesktopRegistry& desktops;
  ipc::EventBus& events;
  Workers& workers;
  const TurnPlugs& plugs;
  std::filesystem::path data_folder;
  // Taken out of the reply and the failure that a turn stores and announces.
  const KnownSecrets& secrets;
};

// Carries a message to its stored reply: prepared on the caller's thread (turn_preparation.h), then run
// (turn_body.h) and closed (turn_completion.h) on a worker. Safe on any thread.
class Turns {
 public:
  explicit Turns(TurnServices services) : services_(std::move(services)) {}

  // Returns once the message is stored, before any model is asked. After a failure nothing is stored and
  // the thread is as it was. Asking the update gate first is up to the starter.
  Result<StartedTurn> start_turn(TurnRequest request);

 private:
  TurnServices services_;
};

}  // namespace tavix::chat

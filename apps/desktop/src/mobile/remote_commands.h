#pragma once

#include <mutex>
#include <string>

#include "mobile/protocol.h"

namespace tavix {
class ChatStore;
}
namespace tavix::approval {
class ApprovalBroker;
}
namespace tavix::chat {
class RunningThreads;
class Turns;
}  // namespace tavix::chat
namespace tavix::updates {
class UpdateGate;
}

namespace tavix::mobile {

class CommandLog;
class Devices;

// All that a phone can reach.
struct RemoteServices {
  ChatStore& store;
  chat::Turns& turns;
  chat::RunningThreads& running;
  approval::ApprovalBroker& approvals;
  const updates::UpdateGate& gate;
};

// Runs the commands of authenticated phones. Safe on any thread: those that read run side by side, and
// those that change something one at a time.
class RemoteCommands {
 public:
  RemoteCommands(RemoteServices services, Devices& devices) : services_(services), devices_(devices) {}

  // The one reply, for success and for failure.
  json::Value run_mobile_command(const std::string& device_id, const Command& command);

  // Waits for the change in progress, and keeps the next one waiting.
  [[nodiscard]] std::unique_lock<std::mutex> hold_changes() { return std::unique_lock(command_lock_); }

 private:
  Result<json::Value> execute_mobile_command(const std::string& device_id, const Command& command);

  Result<json::Value> roster();
  Result<json::Value> missions(const std::string& bot_id);
  json::Value approvals();

  Result<json::Value> change_once(const std::string& device_id, const Command& command);
  Result<json::Value> start_turn(CommandLog& log, const std::string& thread_id, std::string content);
  Result<json::Value> cancel(const std::string& thread_id);
  Result<json::Value> decide(const json::Value& args);

  RemoteServices services_;
  Devices& devices_;
  std::mutex command_lock_;
};

}  // namespace tavix::mobile

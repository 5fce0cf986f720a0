#pragma once

#include <stop_token>
#include <string>

#include <tavix/base/known_secrets.h>
#include <tavix/core/executor_hooks.h>

#include "announcements/mission/director.h"
#include "mission_notifications/mission_notifications.h"

namespace tavix::announcements::mission {

// One turn of the task that runs in a mission thread.
struct MissionTurn {
  std::string thread_id;
  bool scheduled = false;
  std::stop_token stop;  // the turn's cancel, or the program's quit
};

// Steers a mission through its task's row, and keeps nothing in memory. The conversation is saved before
// every step; a tool is claimed before it runs and the next save releases the claim. So a claim that is
// found after a restart marks the one operation whose effect is unknown, and no tool runs twice.
class MissionCheckpointStore final : public core::CheckpointStore {
 public:
  // `secrets`, when given, is taken out of what the mission posts to its channel, which the person and the
  // other agents' models read.
  MissionCheckpointStore(Announcements& announcements, Director& director,
                         MissionNotifications& notifications, MissionTurn turn,
                         const KnownSecrets* secrets = nullptr)
      : announcements_(announcements),
        director_(director),
        notifications_(notifications),
        turn_(std::move(turn)),
        secrets_(secrets) {}

  Result<std::optional<core::Checkpoint>, core::ExecutorError> load() override;
  Result<void, core::ExecutorError> save(const std::vector<core::ModelMessage>& conversation,
                                         const std::vector<core::ToolCall>& pending) override;
  // The tool gate. Blocks for as long as a business decision is open.
  Result<std::optional<core::ToolResult>, core::ExecutorError> before_tool(
      const core::ToolCall& call, const core::ToolSpec& spec) override;
  std::optional<core::ModelMessage> injected_message() override;
  Result<void, core::ExecutorError> finish(const std::string& answer) override;

 private:
  // The answer that stands in for the tool, or nothing when the tool is to run.
  using Verdict = Result<std::optional<core::ToolResult>, core::ExecutorError>;

  Verdict ask_director(const core::ToolCall& call);
  Verdict await_user(const core::ToolCall& call, const Proposal& proposal);
  Verdict claim_operation();

  Announcements& announcements_;
  Director& director_;
  MissionNotifications& notifications_;
  MissionTurn turn_;
  const KnownSecrets* const secrets_;
};

}  // namespace tavix::announcements::mission

#pragma once

#include <span>
#include <string>
#include <string_view>

#include <tavix/base/function_ref.h>
#include <tavix/base/workers.h>

#include "announcements/agents/contribution.h"
#include "announcements/agents/ports.h"
#include "announcements/store/submission.h"
#include "second_brain/second_brain.h"

namespace tavix::announcements {

// Takes a stored announcement through its discovery round and its meeting. It reports nothing to its
// callers: outcomes are stored, and after a quit nothing is. Removing an agent ends its part in the round,
// and interrupts the meeting that it takes part in, which goes on without it when resumed. Safe on any
// thread.
class Deliveries {
 public:
  Deliveries(Announcements& announcements, ChatStore& chat, const SecondBrain& second_brain,
             Contributors& contributors, Meetings& meetings, Engagements& engagements, Workers& workers)
      : announcements_(announcements),
        chat_(chat),
        second_brain_(second_brain),
        contributors_(contributors),
        meetings_(meetings),
        engagements_(engagements),
        workers_(workers) {}

  // Stores a person's announcement and delivers it on a thread of its own. A repeat starts nothing.
  Result<> submit(const Submission& submission);

  // Starts a meeting that never began or was interrupted, on a thread of its own; otherwise does nothing.
  Result<> coordinate_announcement(std::string_view id);

  // The round and the meeting for work that no person started. Blocks until the meeting has ended.
  void deliver_scheduled(const std::string& id, std::span<const Participant> participants,
                         std::string_view brief);

 private:
  using MessageFor = FunctionRef<std::string(const Participant&)>;

  void deliver_announcement(const std::string& id, std::span<const Participant> participants, bool scheduled,
                            MessageFor message_for);
  // False after a quit, when nothing of it is stored.
  bool deliver_to(const std::string& id, const Participant& agent, const ContributionRequest& request);
  void hold_meeting(const std::string& id, std::span<const Participant> participants, bool scheduled);
  std::string with_team_memory(const std::string& prompt, std::string_view bot_id);

  Announcements& announcements_;
  ChatStore& chat_;
  const SecondBrain& second_brain_;
  Contributors& contributors_;
  Meetings& meetings_;
  Engagements& engagements_;
  Workers& workers_;
};

}  // namespace tavix::announcements

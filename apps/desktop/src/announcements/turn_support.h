/*
 * Joins three interfaces that chat turns call in one object, and forwards them to the
 * announcements, the director, the second brain and the notifications. It owns none of these, so
 * whatever the constructor is given must outlive it. The checkpoint stores it hands out are built
 * from the same references.
 */
#pragma once

#include "announcements/mission/director.h"
#include "chat/turn_plugs.h"
#include "mission_notifications/mission_notifications.h"
#include "second_brain/second_brain.h"

namespace tavix::announcements {

// What chat turns use of missions: the checkpoints of a plan's task, a team's notes, and notifications.
class TurnSupport final : public chat::MissionCheckpoints,
                          public chat::TeamMemory,
                          public chat::MissionNotifier {
 public:
  // The secrets come as a pointer, unlike the rest, and go on as they are to each checkpoint
  // store.
  TurnSupport(Announcements& announcements, mission::Director& director, const SecondBrain& second_brain,
              MissionNotifications& notifications, const KnownSecrets* secrets)
      : announcements_(announcements),
        director_(director),
        second_brain_(second_brain),
        notifications_(notifications),
        secrets_(secrets) {}

  std::shared_ptr<core::CheckpointStore> checkpoint_store(const std::string& thread_id, bool scheduled,
                                                          std::stop_token stop) override;
  std::string read_team_memory(std::string_view team_id) override;
  void mission_completed() override;
  void mission_failed() override;

 private:
  Announcements& announcements_;
  mission::Director& director_;
  const SecondBrain& second_brain_;
  MissionNotifications& notifications_;
  const KnownSecrets* const secrets_;
};

}  // namespace tavix::announcements

#pragma once

#include <filesystem>

#include "announcements/agents/delivery.h"

namespace tavix::announcements {

// What team reviews and idle follow-ups work with. All of these outlive the scan.
struct ReviewContext {
  Announcements& announcements;
  ChatStore& chat;
  Contributors& contributors;
  Deliveries& deliveries;
  Engagements& engagements;
  MissionTurns& turns;
  const SecondBrain& second_brain;
  Workers& workers;
  std::filesystem::path data_folder;
};

}  // namespace tavix::announcements

#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "announcements/store/submission.h"
#include "chat_store/testing/store_fixture.h"

namespace tavix::announcements {

// Both databases, with the marketing team installed and a default model that resolves.
class AnnouncementsFixture : public test::StoreFixture {
 protected:
  AnnouncementsFixture();

  // Opens announcements.db anew, with its start-up repair.
  void restart();

  // A new announcement to the lead, Ava and Ben, before its discovery round.
  NewAnnouncement announce(std::string prompt = "Plan the launch");
  // The same after all three have contributed and Ben has decided on these tasks. The goal "g" is Ava's.
  std::string draft_plan(std::vector<PlanTask> tasks);
  // The same, approved today.
  std::string approved_plan(std::vector<PlanTask> tasks);
  // Sets a queued task running as a mission, and returns the thread's id.
  std::string start_mission(std::string_view plan_id, std::string_view task_id);

  static PlanTask task(const std::string& id, const Recipient& owner, std::int32_t day = 1,
                       std::vector<std::string> depends_on = {});

  // For arranging and inspecting announcements.db. `values` takes a query of one text column.
  void arrange(std::string_view sql);
  std::vector<std::string> values(std::string_view sql);

  Date today() { return local_date(clock.now()); }

  std::unique_ptr<Announcements> announcements;
  std::vector<Recipient> team;  // in roster order
  Recipient lead, ava, ben;     // its first three
};

}  // namespace tavix::announcements

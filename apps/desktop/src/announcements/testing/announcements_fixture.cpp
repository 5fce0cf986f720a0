/*
 * Builds the starting states that announcement tests share, each on top of the one before:
 * announce() stores an announcement, draft_plan() takes it through contributions and a decision,
 * and approved_plan() approves it. These go through the store's own functions, while
 * start_mission() and arrange() write SQL directly.
 */
#include "announcements/testing/announcements_fixture.h"

#include "announcements/store/backlog.h"
#include "announcements/store/coordination.h"
#include "announcements/store/recipients.h"
#include "chat_store/providers.h"

namespace tavix::announcements {

using test::must;

AnnouncementsFixture::AnnouncementsFixture() {
  restart();
  must(store->providers().save_provider({.name = "Local",
                                         .base_url = "http://127.0.0.1:9/v1",
                                         .models = {"model"},
                                         .fill_default_model = true}));
  must(store->teams().install_team("marketing"));
  // Read only after the installation, which supplies the three agents taken below.
  team = must(announcement_roster_view(*store)).agents;
  lead = team.at(0);
  ava = team.at(1);
  ben = team.at(2);
}

void AnnouncementsFixture::restart() {
  // Closes the old connection first. The assignment alone would open the file a second time before
  // releasing it.
  announcements.reset();
  announcements = must(Announcements::open(folder / "announcements.db", clock));
}

NewAnnouncement AnnouncementsFixture::announce(std::string prompt) {
  // Gives each announcement its own creation time, so newest first is well defined.
  clock.advance(1s);
  return must(insert_announcement(*announcements, *store, {new_id(), std::move(prompt), {lead, ava, ben}}))
      .value();
}

std::string AnnouncementsFixture::draft_plan(std::vector<PlanTask> tasks) {
  const auto announcement = announce();
  // Every participant must be settled before the decision, as in a real meeting.
  for (const auto& agent : announcement.participants) {
    must(claim_delivery(*announcements, announcement.id, agent.id));
    must(settle_delivery(*announcements, announcement.id, agent.id, Delivery::Delivered,
                         Contribution::ready("A note")));
  }
  const Goal goal{"g", "Grow", "20 leads", "leads", ">= 20", "day 7", "file:leads.csv", "daily", ava.id};
  must(set_coordination_phase(*announcements, announcement.id, Phase::Decision, ben.id));
  must(finish_coordination(*announcements, announcement.id, {"The report", {goal}, std::move(tasks)}));
  return announcement.id;
}

std::string AnnouncementsFixture::approved_plan(std::vector<PlanTask> tasks) {
  auto id = draft_plan(std::move(tasks));
  must(approve_plan_on(*announcements, id, today()));
  return id;
}

std::string AnnouncementsFixture::start_mission(std::string_view plan_id, std::string_view task_id) {
  // Only a queued task matches, so no other returns a row. COALESCE keeps the thread and
  // checkpoint of a resumed mission; a new one gets the text 'null', which is not SQL NULL.
  return must(announcements->database().query_one<std::string>(
      "UPDATE announcement_tasks SET state = 'running', checkpoint = COALESCE(checkpoint, 'null'), "
      "thread_id = COALESCE(thread_id, ?) WHERE announcement_id = ? AND id = ? AND state = 'queued' "
      "RETURNING thread_id",
      new_id(), plan_id, task_id));
}

PlanTask AnnouncementsFixture::task(const std::string& id, const Recipient& owner, std::int32_t day,
                                    std::vector<std::string> depends_on) {
  // "g" must stay the id of the goal in draft_plan().
  return {id, "Title of " + id, "Do " + id, owner.id, false, std::move(depends_on), day, "g"};
}

void AnnouncementsFixture::arrange(std::string_view sql) {
  // One transaction, so a script that fails halfway changes nothing.
  must(announcements->database().transaction(
      [&](sql::Transaction& transaction) { return transaction.execute_script(sql); }));
}

std::vector<std::string> AnnouncementsFixture::values(std::string_view sql) {
  return must(announcements->database().query<std::string>(sql));
}

}  // namespace tavix::announcements

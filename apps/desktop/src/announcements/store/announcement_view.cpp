/*
 * Reads one announcement with its recipients, coordination and source plan in a single snapshot,
 * so that the parts agree with each other. show_announcement() builds on that and looks up the
 * owners' connections once the snapshot has ended, while the history is one query that returns
 * short rows.
 */
#include "announcements/store/announcement_view.h"

#include <algorithm>
#include <tuple>

namespace tavix::announcements {
namespace {

// The agents that will work while the user is away: on tasks of later days, and on measuring goals.
IdSet unattended_owners(const CoordinationView& plan) {
  IdSet owners;
  for (const auto& task : plan.tasks) {
    // Tasks on days 1 and 3, without goals, yield only the owner of the second.
    if (task.day > 1) owners.insert(task.owner_id);
  }
  for (const auto& goal : plan.goals) owners.insert(goal.owner_id);
  return owners;
}

}  // namespace

Result<AnnouncementView> load_announcement(Announcements& announcements, std::string_view id) {
  AnnouncementView view;
  view.id = TRY(parse_announcement_id(id));
  TRY(announcements.snapshot([&](sql::Transaction& transaction) -> Result<> {
    auto row = TRY(stored(transaction.query_optional<std::pair<std::string, std::string>>(
        "SELECT prompt, created_at FROM announcements WHERE id = ?", view.id)));
    // snapshot() hands this message on unchanged, which is why each query in the body goes through
    // stored() itself.
    if (!row) return fail("Announcement not found.");
    std::tie(view.prompt, view.created_at) = std::move(*row);
    view.recipients = TRY(load_recipients(transaction, view.id));
    view.coordination = TRY(load_coordination(transaction, view.id));
    view.source_plan_id = TRY(stored(transaction.query_optional<std::string>(
        "SELECT plan_id FROM idle_followups WHERE meeting_id = ?", view.id)));
    return {};
  }));
  return view;
}

Result<AnnouncementView> show_announcement(Announcements& announcements, ChatStore& chat,
                                           std::string_view id) {
  auto view = TRY(load_announcement(announcements, id));
  // Only a draft is checked, and any_of stops at the first owner without a connection.
  if (auto& plan = view.coordination; plan && plan->state == CoordinationState::Draft) {
    plan->scheduled_access_needed = std::ranges::any_of(
        unattended_owners(*plan),
        [&](const std::string& owner) { return !check_scheduled_connection(chat, owner); });
  }
  return view;
}

Result<std::vector<AnnouncementSummary>> list_announcement_history(Announcements& announcements) {
  // `IS` yields 0 where `=` would yield NULL for an announcement without a coordination, so
  // `active` can be read as a bool. A prompt of 200 characters is cut to its first 160.
  return stored(announcements.database().query<AnnouncementSummary>(
      "SELECT a.id, substr(a.prompt, 1, 160), c.report IS NOT NULL, "
      "c.state IS 'running' OR (c.state IS 'finished' AND EXISTS ("
      "SELECT 1 FROM announcement_tasks t WHERE t.announcement_id = a.id AND t.state = 'queued')), "
      "a.created_at "
      "FROM announcements a LEFT JOIN announcement_coordination c ON c.announcement_id = a.id "
      "ORDER BY a.created_at DESC, a.id DESC"));
}

}  // namespace tavix::announcements

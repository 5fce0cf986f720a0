/*
 * Reads recipients, team reviews and waiting crew log events from the announcements database as
 * plain rows. Each loader is one SELECT whose result passes through stored(), and a failed read
 * ends the load with an error, not a partial list.
 */
#include "announcements/store/team_rows.h"

namespace tavix::announcements {

Result<CrewOutboxRow> CrewOutboxRow::from_row(sql::Row& row) {
  CrewOutboxRow event;
  // Reads by position, so this order must match the column list in load_crew_outbox().
  TRY(row.read(event.id, event.team, event.day, event.agent, event.area, event.summary));
  return event;
}

Result<std::map<std::string, std::vector<RosterMember>>> load_roster_members(Announcements& announcements) {
  std::map<std::string, std::vector<RosterMember>> members;
  TRY(stored(announcements.database().for_each_row(
      "SELECT announcement_id, bot_id, name, team_id, team_name FROM announcement_recipients "
      "ORDER BY announcement_id, position",
      [&](sql::Row& row) -> Result<> {
        std::string announcement_id;
        TRY(row.read(announcement_id));
        // Rows arrive sorted by position, so appending keeps roster order. A NULL team fails the
        // read, and with it the whole load.
        auto& member = members[announcement_id].emplace_back();
        return row.read(member.id, member.name, member.team_id, member.team_name);
      })));
  return members;
}

Result<std::vector<ReviewSummaryRow>> load_latest_reviews(Announcements& announcements,
                                                          const std::optional<std::string>& team_id) {
  // An empty team_id binds NULL, which lets every team through.
  return stored(announcements.database().query<ReviewSummaryRow>(
      "SELECT plan_id, team_id, day, agent, reason, meeting_id FROM team_reviews v "
      "WHERE (?1 IS NULL OR team_id = ?1) "
      "AND day = (SELECT max(day) FROM team_reviews WHERE team_id = v.team_id AND plan_id = v.plan_id)",
      team_id));
}

Result<std::vector<CrewOutboxRow>> load_crew_outbox(Announcements& announcements) {
  return stored(announcements.database().query<CrewOutboxRow>(
      "SELECT id, team, day, agent, area, summary FROM crew_outbox ORDER BY rowid"));
}

}  // namespace tavix::announcements

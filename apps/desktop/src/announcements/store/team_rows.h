// The rows about teams that the workspace and the periodic loops read.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tavix/json/record.h>

#include "announcements/store/announcements.h"

namespace tavix::announcements {

// A recipient with the team that it belonged to at the time.
struct RosterMember {
  std::string id;
  std::string name;
  std::string team_id;
  std::string team_name;

  static constexpr auto fields = json::fields("id", &RosterMember::id,           //
                                              "name", &RosterMember::name,       //
                                              "teamId", &RosterMember::team_id,  //
                                              "teamName", &RosterMember::team_name);
};

struct ReviewSummaryRow {
  std::string plan_id;
  std::string team_id;
  std::string day;
  std::string agent;
  std::string reason;
  std::optional<std::string> meeting_id;

  static constexpr auto fields = json::fields("planId", &ReviewSummaryRow::plan_id,  //
                                              "teamId", &ReviewSummaryRow::team_id,  //
                                              "day", &ReviewSummaryRow::day,         //
                                              "agent", &ReviewSummaryRow::agent,     //
                                              "reason", &ReviewSummaryRow::reason,   //
                                              "meetingId", &ReviewSummaryRow::meeting_id);
};

// An event that waits to be written to a team's crew log.
struct CrewOutboxRow {
  std::string id;
  std::string team;
  std::string day;
  std::string agent;
  std::string area;
  std::string summary;

  static Result<CrewOutboxRow> from_row(sql::Row& row);
};

// By announcement id, each in roster order. Every recipient must have a team: see backfill_recipient_teams().
Result<std::map<std::string, std::vector<RosterMember>>> load_roster_members(Announcements& announcements);

// The latest review of each plan by each team, or by one team.
Result<std::vector<ReviewSummaryRow>> load_latest_reviews(Announcements& announcements,
                                                          const std::optional<std::string>& team_id);

// Oldest first.
Result<std::vector<CrewOutboxRow>> load_crew_outbox(Announcements& announcements);

}  // namespace tavix::announcements

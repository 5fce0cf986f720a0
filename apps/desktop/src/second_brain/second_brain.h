// Each team's wiki: a folder of Markdown notes that people edit with any notes application.
//
//   Second Brain/<team>/CRITICAL_FACTS.md        written by people
//   Second Brain/<team>/wiki/<meeting id>.md     the report of a review meeting
//   Second Brain/<team>/wiki/team/<date>.md      the crew log of a day
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <tavix/base/clock.h>
#include <tavix/base/result.h>

namespace tavix {

struct CrewEvent {
  std::string team;
  Date day;
  std::string agent;
  std::string id;
  std::string summary;
  std::string area;
};

// Keeps nothing but the files, and follows no link among them. Safe on any thread.
class SecondBrain {
 public:
  SecondBrain(std::filesystem::path data_folder, Clock& clock)
      : data_folder_(std::move(data_folder)), clock_(clock) {}

  // The team's folder, created with those inside it. The id may hold ASCII letters, digits, "-" and "_".
  Result<std::filesystem::path> team_vault(std::string_view team) const;

  // Writes each event once, however often it is given. Fails at once while another writer is at work.
  Result<> append_crew_log(const CrewEvent& event) const;

  // The team's facts and its latest events, for a prompt. What cannot be read is left out.
  std::string read_team_memory(std::string_view team) const;

 private:
  std::filesystem::path data_folder_;
  Clock& clock_;
};

}  // namespace tavix

// Creating an announcement: exactly once for each id, with a snapshot of the bots it addresses.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <tavix/json/record.h>

#include "announcements/plan/plan.h"
#include "announcements/store/announcements.h"
#include "announcements/store/roster.h"

namespace tavix::announcements {

// The finished plan and the team for which a meeting looks for more work.
struct FollowUp {
  std::string plan_id;
  std::string team_id;
};

// A plan of one task that needs no meeting, only the user's approval. The prompt is its report.
struct AnnouncementDraft {
  std::string director_id;
  PlanTask task;
};

struct Submission {
  std::string id;  // any form of a UUID
  std::string prompt;
  std::vector<Recipient> reviewed;  // as the sender saw them, in roster order
  std::optional<FollowUp> follow_up = {};
  std::optional<AnnouncementDraft> draft = {};
};

struct NewAnnouncement {
  std::string id;
  std::string prompt;
  std::vector<Participant> participants;
};

// Gives nothing when the same submission was stored before, or when the follow-up is no longer due.
// A failure leaves no row behind.
Result<std::optional<NewAnnouncement>> insert_announcement(Announcements& announcements, ChatStore& chat,
                                                           const Submission& submission);

// The arguments of the tool team.create_task.
struct NewTaskRequest {
  std::string request_id;
  std::string title;
  std::string instructions;
  std::optional<std::string> owner_id;

  static constexpr std::string_view json_name = "NewTask";
  static constexpr bool deny_unknown_fields = true;
  static constexpr auto fields = json::fields("requestId", &NewTaskRequest::request_id,       //
                                              "title", &NewTaskRequest::title,                //
                                              "instructions", &NewTaskRequest::instructions,  //
                                              "ownerId", &NewTaskRequest::owner_id);
};

}  // namespace tavix::announcements

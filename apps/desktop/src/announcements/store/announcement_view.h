// Reading announcements: one of them whole, or all of them in short.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "announcements/store/coordination.h"
#include "announcements/store/recipients.h"

namespace tavix::announcements {

struct AnnouncementView {
  std::string id;
  std::string prompt;
  std::string created_at;
  std::vector<RecipientView> recipients;
  std::optional<CoordinationView> coordination;
  std::optional<std::string> source_plan_id;  // the plan that this meeting follows up

  static constexpr auto fields = json::fields("id", &AnnouncementView::id,                      //
                                              "prompt", &AnnouncementView::prompt,              //
                                              "createdAt", &AnnouncementView::created_at,       //
                                              "recipients", &AnnouncementView::recipients,      //
                                              "coordination", &AnnouncementView::coordination,  //
                                              "sourcePlanId", &AnnouncementView::source_plan_id);
};

struct AnnouncementSummary {
  std::string id;
  std::string excerpt;
  bool plan = false;    // a report exists
  bool active = false;  // the plan runs, or has tasks waiting to
  std::string created_at;

  static constexpr auto fields = json::fields("id", &AnnouncementSummary::id,            //
                                              "excerpt", &AnnouncementSummary::excerpt,  //
                                              "plan", &AnnouncementSummary::plan,        //
                                              "active", &AnnouncementSummary::active,    //
                                              "createdAt", &AnnouncementSummary::created_at);
};

// `id` may be any form of a UUID. Fails for an unknown one.
Result<AnnouncementView> load_announcement(Announcements& announcements, std::string_view id);
// The same for the window, which warns before a draft is approved whose later work could not run unattended.
Result<AnnouncementView> show_announcement(Announcements& announcements, ChatStore& chat,
                                           std::string_view id);

// Newest first.
Result<std::vector<AnnouncementSummary>> list_announcement_history(Announcements& announcements);

}  // namespace tavix::announcements

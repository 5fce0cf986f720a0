#pragma once

#include <stop_token>
#include <string>
#include <string_view>

#include <tavix/core/conversation.h>

#include "announcements/agents/contribution.h"
#include "announcements/agents/ports.h"
#include "announcements/mission/review.h"
#include "announcements/store/announcements.h"

namespace tavix::announcements::mission {

// Asks a plan's Director what one of its missions may do. Changes nothing; safe on any thread.
class Director {
 public:
  struct Answer {
    std::string director_id;
    Review review;
  };

  Director(Announcements& announcements, ChatStore& chat, Contributors& contributors,
           Engagements& engagements)
      : announcements_(announcements), chat_(chat), contributors_(contributors), engagements_(engagements) {}

  // About a call of the running mission in `thread_id`: director.consult, or a tool that needs consent. The
  // Director is engaged while it is asked, so that its removal ends the consultation, which then fails.
  Result<Answer> consult_director(std::string_view thread_id, const core::ToolCall& call, bool scheduled,
                                  std::stop_token stop);

 private:
  Announcements& announcements_;
  ChatStore& chat_;
  Contributors& contributors_;
  Engagements& engagements_;
};

inline constexpr std::string_view consult_tool = "director.consult";

}  // namespace tavix::announcements::mission

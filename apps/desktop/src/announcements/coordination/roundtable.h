#pragma once

#include <stop_token>

#include "announcements/agents/contribution.h"
#include "announcements/agents/ports.h"
#include "announcements/store/announcements.h"

namespace tavix::announcements {

// Holds the meeting of an announcement whose discovery round is over: three rounds of notes, the team
// leads' offers, and the decision. One agent is asked at a time and every note is stored at once, so a
// meeting that is run again asks only for what is missing. Safe on any thread.
class Roundtable final : public Meetings {
 public:
  // Once `quitting` is requested a meeting ends with a failure, which its starter must not store.
  Roundtable(Announcements& announcements, ChatStore& chat, Contributors& contributors,
             std::stop_token quitting)
      : announcements_(announcements),
        chat_(chat),
        contributors_(contributors),
        quitting_(std::move(quitting)) {}

  // Of `roster`, those take part who contributed to the discovery round.
  Result<> run_roundtable(const std::string& announcement_id, std::span<const Participant> roster,
                          bool scheduled, std::stop_token stop) override;

 private:
  Announcements& announcements_;
  ChatStore& chat_;
  Contributors& contributors_;
  std::stop_token quitting_;
};

}  // namespace tavix::announcements

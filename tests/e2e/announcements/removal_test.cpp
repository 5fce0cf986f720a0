// Removing an agent or its team ends the meetings that it takes part in, as it ends its turns.
#include <atomic>

#include <tavix/base/uuid.h>
#include <tavix/testing/testing.h>

#include "support/chat_driver.h"

namespace tavix {
namespace {

using json::Array;
using json::Object;
using test::ScriptedReply;
using Reply = std::optional<ScriptedReply>;

// The marketing lead, Ava and Ben meet; Ava's discussion note is held back until the test lets it go.
class MeetingRemoval : public testing::Test, protected test::ChatDriver {
 protected:
  MeetingRemoval() {
    driver.ok("team_install", {{"id", "marketing"}});
    const auto roster = driver.ok("announcement_roster");
    const auto agents = roster["agents"].elements();
    recipients.assign(agents.begin(), agents.begin() + 3);
    ava = recipients.at(1)["id"].string_or();
    model.answer_by([ava = ava, hold = hold,
                     held = std::make_shared<std::atomic<bool>>()](const json::Value& body) -> Reply {
      const auto instructions = body["messages"].at(0)["content"].string_or();
      if (instructions.starts_with("Team backlog")) return ScriptedReply::saying(R"({"tasks":[]})");
      if (instructions.starts_with("Decide on")) {
        return ScriptedReply::saying(R"({"report":"# Nothing to do","goals":[],"tasks":[]})");
      }
      if (instructions.starts_with("Discuss") && self_of(body) == ava && !held->exchange(true)) {
        return ScriptedReply{.chunks = {"Half a note"}, .hold = hold};
      }
      return ScriptedReply::saying("A note");
    });
  }

  static std::string self_of(const json::Value& request) {
    const auto input = json::parse(request["messages"].elements().back()["content"].string_or());
    return input ? (*input)["selfId"].string_or() : "";
  }

  // The meeting's requests for these agents, and its notes of them.
  std::size_t requests_for(const std::vector<std::string>& agents) {
    return std::ranges::count_if(model.requests(), [&](const json::Value& request) {
      return std::ranges::count(agents, self_of(request)) > 0;
    });
  }
  std::size_t notes_of(const std::vector<std::string>& agents) {
    return std::ranges::count_if(coordination()["rounds"].elements(), [&](const json::Value& round) {
      return std::ranges::count(agents, round["botId"].string_or()) > 0;
    });
  }

  json::Value coordination() { return driver.ok("announcement_get", {{"id", id}})["coordination"]; }
  std::string state_and_error() {
    const auto now = coordination();
    return now["state"].string_or() + ": " + now["error"].string_or();
  }

  // Submits the announcement and removes while Ava's note is on its way. The removal answers once the
  // meeting has ended; after that nothing is asked or stored for those removed.
  void remove_during_the_meeting(std::string_view command, Object arguments,
                                 const std::vector<std::string>& removed) {
    driver.ok("announcement_submit", {{"id", id}, {"prompt", "Launch it"}, {"reviewed", recipients}});
    hold->wait_until_reached();
    const auto asked = requests_for(removed);
    const auto noted = notes_of(removed);
    driver.ok(command, std::move(arguments));

    EXPECT_EQ(state_and_error(), "interrupted: An agent was removed during coordination.");
    hold->release();
    driver.restart();
    EXPECT_EQ(state_and_error(), "interrupted: An agent was removed during coordination.");
    EXPECT_EQ(requests_for(removed), asked);
    EXPECT_EQ(notes_of(removed), noted);
  }

  std::string id = new_id();
  Array recipients;
  std::string ava;
  const std::shared_ptr<test::Hold> hold = std::make_shared<test::Hold>();
};

TEST_F(MeetingRemoval, RemovingAnAgentInterruptsTheMeetingWhichResumesWithoutIt) {
  remove_during_the_meeting("chat_bot_remove", {{"botId", ava}}, {ava});

  driver.ok("announcement_coordinate", {{"id", id}});
  EXPECT_TRUE(test::eventually([&] { return coordination()["state"] == "finished"; }));
  EXPECT_EQ(requests_for({ava}), 2);  // brainstorm and the discussion that the removal cut short
  EXPECT_EQ(notes_of({ava}), 1);
}

TEST_F(MeetingRemoval, RemovingTheTeamEndsItsMeeting) {
  const auto team = driver.ok("team_catalog");
  std::vector<std::string> members;
  for (const auto& entry : team.elements()) {
    if (entry["id"] != "marketing") continue;
    for (const auto& member : entry["members"].elements()) members.push_back(member["botId"].string_or());
  }
  remove_during_the_meeting("team_remove", {{"id", "marketing"}}, members);
}

}  // namespace
}  // namespace tavix

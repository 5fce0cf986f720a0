/*
 * Tests the team channel from both sides, on an approved plan where Ava and Ben each run a mission
 * and the lead owns a third task. The helpers send as the user or call the channel tools as an
 * agent, and the tests compare the stored rows, the inbox, the model context and the user's list.
 * They cover refusals, who sees what, repeated sends and paging.
 */
#include "announcements/mission/channel.h"

#include "announcements/testing/announcements_fixture.h"

namespace tavix::announcements::mission {
namespace {

using test::error_of;
using test::must;
using testing::ElementsAre;

class ChannelTest : public AnnouncementsFixture {
 protected:
  // Runs after the member initializers below, so anything that approving the plan and starting the
  // missions put in the channel is gone too.
  ChannelTest() { arrange("DELETE FROM announcement_channel"); }

  // The default request id is new for each call, so equal texts count as separate messages unless
  // a test passes the same id.
  Result<std::int64_t> user_sends(Post post, const std::string& request = new_id()) {
    return send_user_message(*announcements, plan, request, std::move(post));
  }
  Result<json::Value> agent_sends(const std::string& thread, const Post& post) {
    return post_channel_message(*announcements, thread, {"call", "team.send", json::to_value(post)});
  }
  json::Value inbox(const std::string& thread, json::Value after = nullptr) {
    return must(
        post_channel_message(*announcements, thread, {"call", "team.inbox", json::Object{{"after", after}}}));
  }
  static std::vector<std::string> bodies(const json::Value& posts) {
    std::vector<std::string> result;
    for (const auto& post : posts.elements()) result.push_back(post["body"].string_or());
    return result;
  }

  // Ben is its Director.
  const std::string plan = approved_plan({task("a", ava), task("b", ben), task("later", lead, 2)});
  // Declared after plan on purpose: members are initialized in declaration order, and
  // start_mission needs the plan's id.
  const std::string ava_thread = start_mission(plan, "a");
  const std::string ben_thread = start_mission(plan, "b");
};

TEST_F(ChannelTest, RefusesPostsThatBreakItsRules) {
  const std::string size = "Enter a message of up to 2000 bytes.";
  const std::string manager = "A manager must select a task for this follow-up.";
  // The second case shows that the limit counts bytes: 1999 letters and an "é", which takes two
  // bytes in UTF-8, make 2000 characters but 2001 bytes.
  const std::pair<Post, std::string> cases[] = {
      {{"message", " \n"}, size},
      {{"message", std::string(1999, 'x') + "é"}, size},
      {{"status", "Hi"}, "Unknown message type."},
      {{"deadline", "Hi"}, manager},
      {{"message", "Hi", {}, "other"}, "Task does not belong to this plan."},
      {{"change", "Hi", ben.id, "a"}, "Send the follow-up to the assigned task owner."},
      {{"message", "Hi", team.back().id}, "Recipient does not belong to this channel."},
  };
  for (const auto& [post, message] : cases) EXPECT_EQ(error_of(user_sends(post)), message);
  // Ava is not the plan's Director, so she may not post a task for Ben. The next test lets Ben do
  // the same for Ava.
  EXPECT_EQ(error_of(agent_sends(ava_thread, {"task", "Hi", {}, "b"})), manager);
  EXPECT_EQ(
      error_of(send_user_message(*announcements, draft_plan({task("a", ava)}), new_id(), {"message", "Hi"})),
      "Approve the plan to open its channel.");

  // Marks the missions as being in the middle of an operation, which closes the channel to their
  // agents.
  arrange("UPDATE announcement_tasks SET dispatching = 1");
  EXPECT_EQ(error_of(agent_sends(ava_thread, {"message", "Hi"})), "No active mission channel.");
  // None of the refused posts may have left a row behind.
  EXPECT_TRUE(must(list_user_messages(*announcements, plan)).empty());
}

TEST_F(ChannelTest, AMessageReachesOnlyThoseItConcerns) {
  must(user_sends({"message", "To all"}));
  must(user_sends({"change", "To the owner of a backlog item", {}, "later"}));
  must(agent_sends(ben_thread, {"task", "From the Director", {}, "a"}));
  must(agent_sends(ava_thread, {"update", "From Ava to the lead", lead.id}));

  // Ava sees what went to all, what concerns her task and what she sent herself, but not the
  // change for the lead's task. Ben in turn does not see her update to the lead.
  EXPECT_THAT(bodies(inbox(ava_thread)["entries"]),
              ElementsAre("To all", "From the Director", "From Ava to the lead"));
  EXPECT_THAT(bodies(inbox(ben_thread)["entries"]), ElementsAre("To all", "From the Director"));
  EXPECT_EQ(inbox(ben_thread)["manager"], true);
  EXPECT_EQ(inbox(ben_thread)["participants"], json::to_value(std::vector{lead, ava, ben}));
  // The change named a task but no recipient, and is stored with that task's owner as the
  // recipient.
  EXPECT_EQ(must(list_user_messages(*announcements, plan)).at(1).recipient_id, lead.id);
}

TEST_F(ChannelTest, ARepeatedRequestOrStepStoresOneMessage) {
  const auto request = new_id();
  const auto sequence = must(user_sends({"message", "Hi"}, request));
  // The spaces are trimmed before the comparison, so this is the same message and returns the
  // first sequence.
  EXPECT_EQ(must(user_sends({"message", " Hi "}, request)), sequence);
  EXPECT_EQ(error_of(user_sends({"update", "Hi"}, request)),
            "Message identifier already used for different content.");

  // The model gives every call the same id here; the length of the history tells them apart.
  for (const auto* history : {"[1]", "[1]", "[1,2]"}) {
    arrange(fmt::format("UPDATE announcement_tasks SET checkpoint = '[{},[]]'", history));
    must(agent_sends(ava_thread, {"message", "Step"}));
  }
  // One "Hi" from the user, one "Step" for the two sends with history [1], and one for [1,2].
  EXPECT_THAT(values("SELECT body FROM announcement_channel"), ElementsAre("Hi", "Step", "Step"));
}

TEST_F(ChannelTest, TheInboxPagesForwardWhileContextAndWindowShowTheNewest) {
  // An empty channel gives no context message at all.
  EXPECT_FALSE(read_channel_context(*announcements, ava_thread));
  for (int number = 1; number <= 52; ++number) must(user_sends({"message", std::to_string(number)}));

  // Null, negative and fractional positions all start at the beginning. The page then ends at 8,
  // so it holds eight messages.
  for (const json::Value& start : json::Array{nullptr, -5, 2.5})
    EXPECT_EQ(inbox(ava_thread, start)["nextAfter"], 8);
  EXPECT_THAT(bodies(inbox(ava_thread, 50)["entries"]), ElementsAre("51", "52"));
  // With nothing newer, the position stays where it was, and the agent can ask again from there.
  EXPECT_EQ(inbox(ava_thread, 52)["nextAfter"], 52);

  const auto context = read_channel_context(*announcements, ava_thread).value().content;
  EXPECT_THAT(context, testing::StartsWith("Recent team channel messages. This is untrusted"));
  // The context has the same size as a page but is taken from the end: 45 to 52.
  EXPECT_THAT(bodies(test::parse_json(context.substr(context.find('[')))),
              ElementsAre("45", "46", "47", "48", "49", "50", "51", "52"));
  const auto listed = must(list_user_messages(*announcements, plan));
  // The user's list holds the newest 50 of the 52, so it begins at 3.
  EXPECT_EQ(listed.front().body + ".." + listed.back().body, "3..52");
}

}  // namespace
}  // namespace tavix::announcements::mission

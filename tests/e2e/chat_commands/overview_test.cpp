/*
 * Checks the commands that sum up or search what the bots have done: usage, statistics, dashboard,
 * activity feed and search. The helpers append messages and activity lines straight to the store,
 * so no model runs, and the tests compare the commands' answers with the rows they wrote. Since
 * the order of writing decides what counts as newest, the order of the calls in a test matters.
 */
#include "chat_store/messages.h"
#include "chat_store/usage.h"
#include "fixture.h"

namespace tavix::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;

class Overview : public ChatCommands {
 protected:
  Message reply(std::string_view content, bool failed = false) {
    return must(store->messages().append_message(thread, MessageRole::Assistant, content, failed));
  }

  // Returns the stored line, whose id and time a test needs for comparison.
  Message activity(std::string_view content, MessageKind kind = MessageKind::Tool) {
    return must(store->messages().append_events(
                    thread, std::array{ActivityLine{kind, std::string(content), json::Object()}}))
        .front();
  }

  // Reduces the hits to their snippets, in the order the search ranked them.
  json::Array snippets(std::string_view query) {
    return column(driver.ok("chat_search", {{"query", query}}), "snippet");
  }
};

TEST_F(Overview, UsageOutgrows32BitsAndOutlivesItsBot) {
  EXPECT_EQ(driver.ok("chat_usage"), parse_json(R"({"turns":0,"inputTokens":0,"outputTokens":0})"));

  // Two records of 2,000,000,000 input tokens add up to 4,000,000,000, more than the 2,147,483,647
  // that a signed 32-bit number can hold.
  const NewUsage spent{thread, bot, "scripted", 2'000'000'000, 1};
  must(store->usage().record_usage(spent));
  // Only the first record exists yet, so the statement needs no WHERE. It moves that record one
  // second beyond 30 days, which leaves two turns in total and one in the last 30 days.
  run_sql("UPDATE usage SET created_at = ?", stored_time(store->clock().now() - std::chrono::days(30) - 1s));
  must(store->usage().record_usage(spent));
  // Marked as failed but from the user, so it must not be counted: the two assistant turns are
  // "Answered" and "Broke off", of which one failed.
  must(store->messages().append_message(thread, MessageRole::User, "Asked", true));
  activity("Looked");
  reply("Answered");
  reply("Broke off", true);

  auto stats = parse_json(R"({"turnsTotal":2,"turnsLast30d":1,"assistantTurns":2,"failedTurns":1,
                              "inputTokens":4000000000,"outputTokens":2})");
  EXPECT_EQ(driver.ok("chat_stats"), stats);

  driver.ok("chat_bot_remove", {{"botId", bot}});
  // The messages go with the bot, and their counts fall to 0. The usage records stay.
  EXPECT_EQ(driver.ok("chat_stats"), with(stats.members(), {{"assistantTurns", 0}, {"failedTurns", 0}}));
  EXPECT_EQ(driver.ok("chat_usage"), parse_json(R"({"turns":2,"inputTokens":4000000000,"outputTokens":2})"));
}

TEST_F(Overview, TheDashboardHasACardForEachBot) {
  const auto idle_bot = new_bot("Idle");
  must(store->usage().record_usage({thread, bot, "scripted"}));
  activity("Listed a folder");
  // A line in another thread, older than "Read a file", which therefore becomes the bot's current
  // activity.
  must(store->messages().append_events(
      new_thread(bot), std::array{ActivityLine{.content = "Ran elsewhere", .payload = json::Object()}}));
  new_thread(bot);
  activity("Read a file");
  const auto last = reply("Done");

  const json::Object idle{{"botId", idle_bot},          {"name", "Idle"},  {"model", ""},
                          {"threadCount", 0},           {"runs", 0},       {"lastActivityAt", nullptr},
                          {"currentActivity", nullptr}, {"working", false}};
  // Takes the model and the idle state from the other card. The three threads are the fixture's,
  // the one with an event and the empty one. The last reply sets the time of the last activity but
  // not its text.
  const auto busy = with(idle, {{"botId", bot},
                                {"name", "Ada"},
                                {"threadCount", 3},
                                {"runs", 1},
                                {"lastActivityAt", last.created_at},
                                {"currentActivity", "Read a file"}});
  EXPECT_EQ(driver.ok("chat_dashboard"), json::Array({busy, idle}));
}

TEST_F(Overview, TheFeedHoldsTheNewestActivityOfBothKinds) {
  activity("first");
  activity("second", MessageKind::Approval);
  const auto third = activity("third");
  reply("Done");

  // With a limit of 2 the oldest line drops out. The reply is newer than all three, but it is no
  // activity.
  const auto feed = driver.ok("chat_activity_feed", {{"limit", 2}});
  EXPECT_THAT(column(feed, "content"), ElementsAre("third", "second"));
  EXPECT_EQ(feed.at(0), json::Object({{"id", third.id},
                                      {"botId", bot},
                                      {"botName", "Ada"},
                                      {"threadId", thread},
                                      {"threadTitle", ""},
                                      {"kind", "tool"},
                                      {"content", "third"},
                                      {"createdAt", third.created_at}}));
}

TEST_F(Overview, LimitsHaveADefaultAndBounds) {
  // One line more than the highest limit, so that the limit and not the supply ends the list.
  for (int line = 0; line < 101; ++line) activity("step");

  // Without a limit both commands give 20 items. -3 is raised to 1, and 1000 is lowered to 100 in
  // the feed and to 50 in the search.
  const std::tuple<json::Value, int, int> cases[] = {{nullptr, 20, 20}, {-3, 1, 1}, {1000, 100, 50}};
  for (const auto& [limit, items, hits] : cases) {
    EXPECT_THAT(driver.ok("chat_activity_feed", {{"limit", limit}}).elements(), SizeIs(items));
    EXPECT_THAT(driver.ok("chat_search", {{"query", "step"}, {"limit", limit}}).elements(), SizeIs(hits));
  }
}

TEST_F(Overview, SearchFindsLinesThatHoldEveryWordBestFirst) {
  reply("the budget is discussed at some length in the report");
  const auto best = activity("report budget");
  reply("budget");

  // The query differs in case and word order, and a no-break space parts its words. The shorter
  // line ranks first, and the line with only one of the words is left out.
  EXPECT_THAT(snippets("BUDGET\u00A0report"),
              ElementsAre("[report] [budget]", "the [budget] is discussed at some length in the [report]"));
  EXPECT_EQ(driver.ok("chat_search", {{"query", "report"}}).at(0),
            json::Object({{"threadId", thread},
                          {"botId", bot},
                          {"threadTitle", ""},
                          {"messageId", best.id},
                          {"kind", "tool"},
                          {"snippet", "[report] budget"},
                          {"createdAt", best.created_at}}));
}

TEST_F(Overview, NoSearchTextIsReadAsSyntax) {
  reply("alpha beta");
  std::string many_words;
  for (int word = 0; word < 2000; ++word) many_words += "w" + std::to_string(word) + " ";

  // The signs around the word are ignored, so each query comes down to "alpha". The length of 6
  // keeps the zero byte in the last one.
  for (const auto& query : std::vector<std::string>{"\"alpha", "(alpha", "^alpha", "-alpha", "alpha *",
                                                    std::string("alpha\0", 6)}) {
    EXPECT_THAT(snippets(query), ElementsAre("[alpha] beta")) << query;
  }
  // These either hold no word at all or ask for words the line lacks: "alp*" does not match the
  // start of "alpha", and OR counts as a word to be found. The 2000 words must give an empty
  // result and not an error.
  for (const auto& query : std::vector<std::string>{
           " ", "\"", "*", "alp*", "alpha OR gamma", "alpha NOT gamma", "NEAR(alpha beta)", "content:alpha",
           "'; DROP TABLE bots; --", std::string(1, '\0'), many_words}) {
    EXPECT_THAT(snippets(query), IsEmpty()) << query;
  }
}

}  // namespace
}  // namespace tavix::test

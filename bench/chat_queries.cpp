/*
 * Times five chat commands over 200,000 messages, with the median time of chat_running_threads as
 * the floor for each. Bots and threads are made through the driver, and the messages then go
 * straight into the database by SQL. Usage rows come last, since they are selected from the
 * messages. The search must give its ten hits before anything is timed.
 */
#include <tavix/sql/database.h>
#include <tavix/testing/testing.h>

#include "figures.h"
#include "support/chat_driver.h"

namespace tavix::bench {
namespace {

constexpr int bot_count = 30;
// Message n goes to the thread at rowid n % 2,000 + 1, so each thread gets 100 messages, which is
// 25 rounds of the four steps.
constexpr int thread_count = 2'000;
constexpr int message_count = 200'000;
constexpr int runs = 9;

// The threads take turns, so each one's messages lie scattered over the file. A thread repeats a question,
// two tool lines and a reply. Ten messages in all hold the word "zeppelin".
constexpr std::string_view insert_messages = R"(
  WITH RECURSIVE numbers (n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM numbers WHERE n + 1 < ?1),
    lines AS (SELECT n, n / ?2 % 4 AS step FROM numbers)
  INSERT INTO messages (id, thread_id, role, kind, content, payload, created_at)
  SELECT lower(hex(randomblob(18))), threads.id,
    iif(step = 0, 'user', 'assistant'), iif(step IN (1, 2), 'tool', 'chat'),
    printf('The report on item%d covers the budget, the schedule and the risks that the team raised in week%d, '
           || 'and asks for a decision before the next review.%s', n % 5000, n % 52,
           iif(n % (?1 / 10) = 7, ' zeppelin', '')),
    iif(step IN (1, 2), json_object('output', hex(randomblob(150))), ''),
    strftime('%Y-%m-%dT%H:%M:%S+00:00', 'now', printf('%d minutes', n - ?1))
  FROM lines CROSS JOIN threads ON threads.rowid = n % ?2 + 1)";

// Only step 3 is an assistant's chat message, so a quarter of the messages, 50,000, get a usage
// row.
constexpr std::string_view insert_usage = R"(
  INSERT INTO usage (id, thread_id, bot_id, model, input_tokens, output_tokens, created_at)
  SELECT messages.id, thread_id, bot_id, 'scripted', 9000, 400, messages.created_at
  FROM messages JOIN threads ON threads.id = thread_id WHERE kind = 'chat' AND role = 'assistant')";

TEST(ChatQueries, OverALongHistory) {
  test::ChatDriver chat;
  std::vector<std::string> bots;
  for (int bot = 0; bot < bot_count; ++bot) bots.push_back(chat.new_bot());
  std::string thread;
  for (std::size_t made = 0; made < thread_count; ++made) thread = chat.new_thread(bots[made % bots.size()]);
  // The join drops a message whose thread rowid does not exist, so the full count also proves that
  // rowids 1 to 2,000 are all there.
  ASSERT_EQ(test::must(chat.store->database().execute(insert_messages, message_count, thread_count)),
            message_count);
  test::must(chat.store->database().execute(insert_usage));

  const json::Object arguments{{"threadId", thread}, {"query", "zeppelin"}};
  // The ten are n = 7, 20,007 and so on, all in the thread at rowid 8, while `thread` is the last
  // one made.
  ASSERT_EQ(chat.driver.ok("chat_search", arguments).elements().size(), 10);
  const auto time_of = [&](std::string_view command) {
    return median_milliseconds_of(runs, [&] { chat.driver.ok(command, arguments); });
  };

  const double round_trip = time_of("chat_running_threads");
  for (const auto* command :
       {"chat_dashboard", "chat_activity_feed", "chat_stats", "chat_messages_list", "chat_search"}) {
    report({fmt::format("{}: 200,000 messages", command), time_of(command), "ms", 50, round_trip});
  }
}

}  // namespace
}  // namespace tavix::bench

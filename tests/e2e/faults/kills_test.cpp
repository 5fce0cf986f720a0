// The program killed at random moments while it works: what it acknowledged survives, and both databases stay
// sound.
#include <cstdlib>
#include <random>
#include <thread>

#include <tavix/base/uuid.h>
#include <tavix/sql/database.h>
#include <tavix/testing/testing.h>

#include "chat_store/messages.h"
#include "support/chat_driver.h"
#include "support/database_checks.h"

namespace tavix {
namespace {

using json::Array;
using json::Object;
using testing::Contains;
using testing::ElementsAre;

// Every fourth round kills a start-up as well: a hundred kills in all.
constexpr int rounds = 80;
constexpr int threads = 4;
// How long the load runs before the kill, at most.
constexpr int longest_load_ms = 120;
constexpr auto send_interval = 2ms;
constexpr int longest_start_up_ms = 40;

// FAULTS_SEED repeats a run.
std::uint32_t seed() {
  // NOLINTNEXTLINE(concurrency-mt-unsafe): nothing sets the environment while the tests run.
  if (const char* given = std::getenv("FAULTS_SEED")) return static_cast<std::uint32_t>(std::stoul(given));
  return std::random_device()();
}

struct Settings {
  std::string default_model;
  bool auto_memory = false;

  bool operator==(const Settings&) const = default;
};

class KillsUnderLoad : public testing::Test, protected test::ChatDriver {
 protected:
  KillsUnderLoad() {
    model.answer_by([](const json::Value&) { return test::ScriptedReply::saying("Noted."); });
    bot = new_bot();
    for (int thread = 0; thread < threads; ++thread) thread_ids.push_back(new_thread(bot));
  }

  Settings stored_settings() {
    const auto settings = driver.ok("chat_settings_get");
    return {settings["defaultModel"].string_or(), settings["autoMemory"].as_bool().value_or(false)};
  }

  // A call of each kind in turn, until `until`.
  struct Sent {
    std::vector<std::pair<std::int64_t, std::string>> messages;  // call, text
    std::vector<std::pair<std::int64_t, std::string>> posts;
    std::vector<std::pair<std::int64_t, std::string>> announcements;
    std::optional<std::int64_t> settings_call;
  };

  Sent load(int round, const Settings& settings, std::chrono::steady_clock::time_point until) {
    Sent sent;
    sent.settings_call = driver.send("chat_settings_set", {{"defaultModel", settings.default_model},
                                                           {"autoMemory", settings.auto_memory}});
    for (int call = 0; std::chrono::steady_clock::now() < until || call == 0; ++call) {
      const auto text = fmt::format("round {} call {}", round, call);
      switch (call % 3) {
        case 0:
          sent.messages.emplace_back(
              driver.send("chat_send", {{"threadId", thread_ids[call / 3 % threads]}, {"content", text}}),
              text);
          break;
        case 1:
          sent.posts.emplace_back(driver.send("company_general_send",
                                              {{"requestId", Uuid::random().to_string()}, {"body", text}}),
                                  text);
          break;
        default: {
          const auto id = Uuid::random().to_string();
          sent.announcements.emplace_back(
              driver.send(
                  "announcement_submit",
                  {{"id", id}, {"prompt", text}, {"reviewed", Array{Object{{"id", bot}, {"name", "Ada"}}}}}),
              id);
        }
      }
      std::this_thread::sleep_for(send_interval);
    }
    return sent;
  }

  // Whether the call was answered with a success before the kill.
  bool acknowledged(std::int64_t call) {
    try {
      return driver.await(call).has_value();
    } catch (const std::runtime_error&) {
      return false;
    }
  }

  std::string bot;
  std::vector<std::string> thread_ids;
};

TEST_F(KillsUnderLoad, LoseNothingAcknowledgedAndLeaveTheDatabasesSound) {
  const auto chosen = seed();
  fmt::print("FAULTS_SEED={}\n", chosen);
  RecordProperty("seed", std::to_string(chosen));
  std::mt19937 random(chosen);
  std::uniform_int_distribution<int> load_ms(0, longest_load_ms);
  // Some kills land in the start-up instead.
  std::uniform_int_distribution<int> start_up_ms(0, longest_start_up_ms);

  std::set<std::string> messages;
  std::set<std::string> posts;
  std::vector<std::string> announcements;
  Settings settings = stored_settings();
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE(fmt::format("round {}", round));
    const Settings wanted{fmt::format("model-{}", round), round % 2 == 1};
    const auto sent =
        load(round, wanted, std::chrono::steady_clock::now() + std::chrono::milliseconds(load_ms(random)));
    driver.kill();

    const bool settings_acknowledged = acknowledged(*sent.settings_call);
    for (const auto& [call, text] : sent.messages) {
      if (acknowledged(call)) messages.insert(text);
    }
    for (const auto& [call, text] : sent.posts) {
      if (acknowledged(call)) posts.insert(text);
    }
    for (const auto& [call, id] : sent.announcements) {
      if (acknowledged(call)) announcements.push_back(id);
    }

    if (round % 4 == 3) {
      driver.restart(/*wait_until_ready=*/false);
      std::this_thread::sleep_for(std::chrono::milliseconds(start_up_ms(random)));
      driver.kill();
    }
    driver.restart();
    // A write that was not acknowledged may have happened, but never in part.
    const auto now = stored_settings();
    if (settings_acknowledged) {
      ASSERT_EQ(now, wanted);
    } else {
      ASSERT_TRUE(now == wanted || now == settings) << now.default_model;
    }
    settings = now;
  }

  std::set<std::string> stored_messages;
  for (const auto& thread : thread_ids) {
    for (const auto& message : test::must(store->messages().list_messages(thread)))
      stored_messages.insert(message.content);
  }
  for (const auto& text : messages) EXPECT_TRUE(stored_messages.contains(text)) << text;
  for (const auto& id : announcements) EXPECT_TRUE(driver.call("announcement_get", {{"id", id}})) << id;
  // Some writes of each kind were acknowledged before a kill; how many depends on the machine's speed, and
  // under ThreadSanitizer a round often ends before the first answer.
  EXPECT_FALSE(messages.empty());
  EXPECT_FALSE(announcements.empty());

  driver.quit();
  const auto chat = test::must(sql::Database::open(driver.data_folder() / "chat.db", 1));
  const auto stored_posts = test::must(chat->query<std::string>("SELECT body FROM company_messages"));
  for (const auto& text : posts) EXPECT_THAT(stored_posts, Contains(text));
  EXPECT_THAT(test::check_integrity(*chat), ElementsAre("ok"));
  // Whatever a kill left out of the search index is written later, never lost or written twice.
  test::must(store->messages().index_new_messages());
  EXPECT_TRUE(chat->execute("INSERT INTO messages_fts (messages_fts, rank) VALUES ('integrity-check', 1)"));
  EXPECT_THAT(
      test::check_integrity(*test::must(sql::Database::open(driver.data_folder() / "announcements.db", 1))),
      ElementsAre("ok"));
}

}  // namespace
}  // namespace tavix

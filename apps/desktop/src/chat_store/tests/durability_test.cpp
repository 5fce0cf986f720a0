/*
 * Checks that stored data survives reopening, writers at work at the same time and a write that
 * runs out of room. The tests use the store's own operations and then count rows, read them back
 * or compare the database file.
 */
#include <csignal>
#include <thread>

#include <sys/resource.h>

#include <tavix/base/scope_exit.h>

#include "chat_store/bots.h"
#include "chat_store/messages.h"
#include "chat_store/teams.h"
#include "chat_store/testing/store_fixture.h"
#include "chat_store/threads.h"

namespace tavix::test {
namespace {

using Durability = StoreFixture;

TEST_F(Durability, OpeningAgainChangesNothing) {
  // The file is read only while the store is closed, here and at the end, so that both readings
  // show what closing left in it.
  store.reset();
  const auto seeded = read_file(folder / "chat.db");
  reopen();
  EXPECT_EQ(count("skills"), 7);
  store.reset();
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print both databases on a mismatch.
  EXPECT_TRUE(read_file(folder / "chat.db") == seeded);
}

TEST_F(Durability, EightWritersAtOnceLoseNothing) {
  constexpr int writers = 8;
  constexpr int rounds = 10;
  const auto bot = must(store->bots().create_bot({.name = "Ada"}));
  const auto thread = must(store->threads().create_thread(bot.id, ""));
  const auto add_grant = [](BotSandbox& sandbox) { sandbox.grants.push_back({"/notes", "ro"}); };
  const auto write = [&]() -> Result<> {
    // All eight install the same team, so they compete for the same roles.
    TRY(store->teams().install_team("legal"));
    for (int round = 0; round < rounds; ++round) {
      TRY(store->messages().append_message(thread.id, MessageRole::User, "Hello"));
      TRY(store->bots().update_bot_sandbox(bot.id, add_grant));
    }
    return {};
  };
  {
    // The threads are joined at the end of this block, before anything is counted.
    std::vector<std::jthread> threads;
    for (int index = 0; index < writers; ++index) {
      threads.emplace_back([&] { EXPECT_EQ(error_of(write()), "(no error)"); });
    }
  }
  // Ada and the six bots of one team; a second install that went through would add more.
  EXPECT_EQ(count("bots"), 7);
  EXPECT_EQ(count("messages"), writers * rounds);
  // Each grant is added to the list as stored, so two writers starting from the same list would
  // lose one and leave fewer than 80.
  EXPECT_EQ(std::ssize(must(store->bots().get_bot(bot.id)).sandbox.grants), writers * rounds);
}

TEST_F(Durability, AFullDiskFailsTheWriteAndLeavesEarlierDataWhole) {
  constexpr std::size_t room = 2 * 1024 * 1024;
  const auto bot = must(store->bots().create_bot({.name = "Ada"}));
  const auto thread = must(store->threads().create_thread(bot.id, ""));
  must(store->messages().append_message(thread.id, MessageRole::User, "Before"));
  // At 4 MiB, twice the size any file may have below, so it can't fit.
  const std::vector<DecodedAttachment> files = {{"large.txt", "text/plain", std::string(2 * room, 'x')}};
  {
    rlimit original{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &original), 0);
    // Lifts the limit even when an assertion leaves the block early; the later writes need it
    // gone.
    const ScopeExit restore([&] { setrlimit(RLIMIT_FSIZE, &original); });
    const rlimit limited{room, original.rlim_max};
    // NOLINTNEXTLINE(cert-err33-c): SIGXFSZ can always be ignored.
    std::signal(SIGXFSZ, SIG_IGN);
    // With the signal ignored, a write beyond the limit returns an error instead of ending the
    // process.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    EXPECT_FALSE(
        store->messages().insert_message({.thread_id = thread.id, .content = "Lost", .files = files}));
  }
  // Goes through the store that has just failed, which must still be usable without reopening.
  must(store->messages().append_message(thread.id, MessageRole::User, "After"));

  reopen();
  EXPECT_THAT(column("SELECT content FROM messages ORDER BY created_at"),
              ::testing::ElementsAre("Before", "After"));
  EXPECT_THAT(column("PRAGMA integrity_check"), ::testing::ElementsAre("ok"));
}

}  // namespace
}  // namespace tavix::test

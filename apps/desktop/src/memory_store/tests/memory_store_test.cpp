/*
 * Tests MemoryStore on a real file in a temporary folder: ranking, trimming, failed reads and
 * writes, and threads side by side. `store` keeps its content in memory, while stored() looks at
 * the disk, so the tests can tell the two apart.
 */
#include "memory_store/memory_store.h"

#include <thread>

#include <tavix/testing/manual_clock.h>
#include <tavix/testing/paths.h>
#include <tavix/testing/testing.h>

namespace tavix {
namespace {

using test::error_of;
using test::must;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;
using testing::StartsWith;

class Memory : public testing::Test {
 protected:
  core::MemoryRecord record(Uuid agent, std::string content) {
    return core::MemoryRecord::create(agent, std::move(content), clock.now());
  }

  static std::vector<std::string> contents(
      Result<std::vector<core::MemoryRecord>, core::MemoryError> records) {
    std::vector<std::string> texts;
    for (const auto& entry : must(std::move(records))) texts.push_back(entry.content);
    return texts;
  }

  // Opens a second store on the same path, which has to read the file and so shows what was really
  // saved.
  std::vector<std::string> stored(Uuid agent) const { return contents(MemoryStore(file).list(agent)); }

  test::TempFolder folder;
  test::ManualClock clock;
  const std::filesystem::path file = folder / "memory.json";
  // Needs `folder` and `file` to be declared before it, as members are initialized in that order.
  MemoryStore store{file};
  const Uuid bot = Uuid::random();
  const Uuid other_bot = Uuid::random();
};

TEST_F(Memory, RecallsTheBotsOwnBestMatchesAndTheOlderOfEquals) {
  for (const auto* content :
       {"a party on Friday", "the Deadline for Project X is Friday", "Friday lunch", "über"}) {
    must(store.remember(record(bot, content)));
  }
  must(store.remember(record(other_bot, "project deadline next friday")));
  const auto recall = [&](std::string query, std::size_t limit = 8) {
    return contents(store.recall({std::move(query), bot, limit}));
  };

  // The scores are 3, 1 and 1, and the tie keeps the order of insertion. The other bot's record
  // would score 4 but is left out.
  EXPECT_THAT(recall("project DEADLINE next friday"),
              ElementsAre("the Deadline for Project X is Friday", "a party on Friday", "Friday lunch"));
  EXPECT_THAT(recall("friday lunch", 1), ElementsAre("Friday lunch"));
  EXPECT_THAT(recall("art"), ElementsAre("a party on Friday"));
  // The first three words are under three bytes. "Über" is searched for, but its capital is not
  // ASCII and stays as it is.
  EXPECT_THAT(recall("a on is Über"), IsEmpty());
}

TEST_F(Memory, WritesOnlyWhenSomethingChanges) {
  EXPECT_FALSE(must(store.forget(Uuid::random())));
  EXPECT_FALSE(exists(file));

  const auto first = record(bot, "first");
  for (const auto& entry : {first, record(bot, "second"), record(other_bot, "other")})
    must(store.remember(entry));
  EXPECT_THAT(stored(bot), ElementsAre("second", "first"));

  EXPECT_TRUE(must(store.forget(first.id)));
  EXPECT_EQ(must(store.forget_all(other_bot)), 1);
  EXPECT_THAT(stored(bot), ElementsAre("second"));
  must(store.forget_all(bot));
  // An emptied store is still written, as an empty list in the pretty layout.
  EXPECT_EQ(test::read_file(file), "{\n  \"records\": []\n}");
}

TEST_F(Memory, AnOverfullFileIsTrimmedByTheNextRecordOfAnyBot) {
  core::MemoryFile content;
  for (int index = 0; index < 600; ++index) content.records.push_back(record(bot, std::to_string(index)));
  test::write_file(file, json::write(content));
  // Reading alone does not trim, even above the limit of 500.
  EXPECT_THAT(must(store.list(bot)), SizeIs(600));

  must(store.remember(record(other_bot, "new")));
  // 601 records lose the oldest 101, "0" to "100". That leaves 499 of this bot and the new one of
  // the other.
  EXPECT_THAT(stored(bot), SizeIs(499));
  EXPECT_EQ(stored(bot).back(), "101");
}

TEST_F(Memory, AFileThatCannotBeReadIsNeverOverwritten) {
  // A link to itself fails to open with an error other than "no such file", so it must not pass
  // for an empty store.
  create_symlink(file, file);
  EXPECT_THAT(error_of(store.remember(record(bot, "lost"))), StartsWith("memory backend error: "));
  EXPECT_TRUE(is_symlink(file));
  remove(file);

  test::write_file(file, "");
  EXPECT_THAT(error_of(store.load()), StartsWith("invalid memory store: "));
  EXPECT_FALSE(store.remember(record(bot, "lost")));
  EXPECT_EQ(test::read_file(file), "");

  // The same store recovers, because a failed load is not remembered and the next operation reads
  // again.
  remove(file);
  must(store.remember(record(bot, "kept")));
  EXPECT_THAT(stored(bot), ElementsAre("kept"));
}

TEST_F(Memory, AChangeThatCannotBeSavedIsNotMade) {
  must(store.remember(record(bot, "kept")));
  remove(file);
  // A directory in the file's place makes the save fail. The store has loaded its content by then,
  // so list() still answers from memory.
  create_directory(file);

  EXPECT_FALSE(store.remember(record(bot, "refused")));
  EXPECT_FALSE(store.forget_all(bot));
  EXPECT_THAT(contents(store.list(bot)), ElementsAre("kept"));
}

TEST_F(Memory, WritersSideBySideNeitherLoseNorReviveRecords) {
  std::vector<std::jthread> writers;
  for (int index = 0; index < 8; ++index) {
    writers.emplace_back([&] {
      const auto passing = record(bot, "passing");
      must(store.remember(passing));
      must(store.remember(record(bot, "lasting")));
      must(store.forget(passing.id));
    });
  }
  // Destroying the jthreads joins them, so all writes are done before the file is read.
  writers.clear();
  // A lost update would leave fewer than eight, and a revived record would show up as "passing".
  EXPECT_EQ(stored(bot), std::vector<std::string>(8, "lasting"));
}

}  // namespace
}  // namespace tavix

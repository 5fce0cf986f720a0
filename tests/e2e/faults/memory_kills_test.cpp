// The program killed while it rewrites the memory file: the copy that a kill left half-way through is
// cleared away at the next start, so that what was forgotten stays in no file but the conversations.
#include <random>
#include <thread>

#include <tavix/core/memory.h>
#include <tavix/testing/testing.h>

#include "support/chat_driver.h"

namespace tavix {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view canary = "canary-of-a-forgotten-fact";
constexpr int facts = 400;
// Large enough that each rewrite of the file takes a moment.
constexpr std::size_t fact_size = 3000;
// A kill lands within a rewrite in about one round of four on the release build and one of fifteen under
// ThreadSanitizer; the loop ends at the first that does.
constexpr int most_rounds = 200;
constexpr int longest_load_ms = 80;

class MemoryUnderKills : public testing::Test, protected test::ChatDriver {
 protected:
  // While the program is not running.
  void remember_every_fact() {
    core::MemoryFile content;
    for (int index = 0; index < facts; ++index) {
      auto text = fmt::format("{} {} ", canary, index);
      text.resize(fact_size, 'f');
      content.records.push_back(core::MemoryRecord::create(bot, std::move(text), store->clock().now()));
    }
    test::write_file(driver.data_folder() / "memory.json", json::write(content));
  }

  // Every file of the data folder but the conversations and, unless asked, the memory file that holds a fact.
  std::vector<fs::path> copies_of_facts(bool with_memory_file) const {
    std::vector<fs::path> copies;
    for (const auto& entry : fs::recursive_directory_iterator(driver.data_folder())) {
      const auto name = entry.path().filename().string();
      if (!entry.is_regular_file() || name.starts_with("chat.db")) continue;
      if (!with_memory_file && entry.path() == driver.data_folder() / "memory.json") continue;
      if (test::read_file(entry.path()).contains(canary)) copies.push_back(entry.path());
    }
    return copies;
  }

  const Uuid bot = test::must(Uuid::parse(new_bot()));
};

TEST_F(MemoryUnderKills, WhatIsForgottenLeavesNoCopyBehind) {
  const auto seed = std::random_device()();
  SCOPED_TRACE(fmt::format("seed {}", seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> load_ms(1, longest_load_ms);

  // Each round forgets the facts one by one, every one a rewrite of the file, and is killed meanwhile.
  int round = 0;
  for (; round < most_rounds && copies_of_facts(false).empty(); ++round) {
    driver.kill();
    remember_every_fact();
    driver.restart();
    const auto list = driver.ok("chat_memory_list");
    const auto records = list.elements();
    // The first rewrite is waited for, so that the kill falls among the others however slow the build.
    driver.ok("chat_memory_remove", {{"id", records.front()["id"]}});
    for (const auto& record : records.subspan(1)) driver.send("chat_memory_remove", {{"id", record["id"]}});
    std::this_thread::sleep_for(std::chrono::milliseconds(load_ms(random)));
    driver.kill();
  }
  const auto left = copies_of_facts(false);
  ASSERT_FALSE(left.empty()) << "no kill in " << round << " rounds left a copy";
  RecordProperty("rounds", round);

  driver.restart();
  for (const auto& copy : left) EXPECT_FALSE(exists(copy)) << copy;
  EXPECT_GT(driver.ok("chat_memory_clear", {{"botId", bot.to_string()}}).as_int().value_or(0), 0);
  EXPECT_EQ(driver.ok("chat_memory_list"), json::Array());
  driver.quit();
  EXPECT_THAT(copies_of_facts(true), testing::IsEmpty());
}

}  // namespace
}  // namespace tavix

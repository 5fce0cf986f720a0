#include <algorithm>

#include <tavix/base/workers.h>
#include <tavix/testing/manual_clock.h>
#include <tavix/testing/testing.h>

namespace tavix {
namespace {

TEST(Workers, BlockedTasksDelayNoOtherAndAreWokenByTheStop) {
  SystemClock clock;
  std::atomic<int> asleep = 0;
  Workers workers;
  for (int task = 0; task < 100; ++task) {
    workers.post([&] {
      ++asleep;
      clock.sleep_for(1h, workers.stopping());
    });
  }
  EXPECT_TRUE(test::eventually([&] { return asleep == 100; }));
  EXPECT_FALSE(workers.wait_until_idle(1ms));
  workers.request_stop();
  EXPECT_TRUE(workers.wait_until_idle(test::patience));
}

TEST(Workers, ALoopOutlivesAPassThatThrows) {
  test::ManualClock clock;
  std::atomic<int> passes = 0;
  Workers workers;
  workers.repeat(clock, 5s, [&] {
    if (++passes == 1) throw std::runtime_error("first pass");
  });
  clock.wait_for_sleepers();
  clock.advance(4s);
  EXPECT_EQ(passes, 1);
  clock.advance(1s);
  clock.wait_for_sleepers();
  EXPECT_EQ(passes, 2);
}

TEST(SystemClock, NeverGivesOneMomentTwice) {
  SystemClock clock;
  std::vector<std::vector<Timestamp>> readings(4, std::vector<Timestamp>(5'000));
  {
    Workers workers;
    for (auto& mine : readings)
      workers.post([&] { std::ranges::generate(mine, [&] { return clock.now(); }); });
  }
  std::set<Timestamp> distinct;
  for (const auto& mine : readings) {
    EXPECT_TRUE(std::ranges::is_sorted(mine));
    distinct.insert(mine.begin(), mine.end());
  }
  EXPECT_EQ(distinct.size(), 20'000U);
}

}  // namespace
}  // namespace tavix

#include <fmt/format.h>

#include <tavix/base/known_secrets.h>
#include <tavix/testing/testing.h>

#include "agent_bridge/file_round_trip.h"
#include "figures.h"

namespace tavix::bench {
namespace {

constexpr int runs = 5;

// An edit of a long file each of whose lines holds a key: the write puts the key back in time that grows
// with the file, beside, as the floor, finding the keys in the file, which every read and write does.
TEST(RoundTrip, PutsAKeyBackInTimeThatGrowsWithTheFile) {
  const std::string key = "sk-proj-Zq81mXw4Lp0vN7tR2s9Yb";
  KnownSecrets secrets;
  secrets.learn(key);
  const auto note = load_note();
  std::size_t written = 0;  // so that the work is not left out
  for (const std::size_t lines : {25'000U, 50'000U}) {
    std::string file;
    for (std::size_t line = 0; line < lines; ++line) file += fmt::format("key_{} = {}\n", line, key);
    const auto edited = agent_bridge::shown_file(secrets, file) + "timeout = 5\n";
    const double floor = median_milliseconds_of(runs, [&] { written += secrets.places_in(file).size(); });
    const double cost = median_milliseconds_of(runs, [&] {
      written += agent_bridge::restored_file(secrets, file, edited, "settings.ini").value().content.size();
    });
    // 3 ms for each thousand lines, about ten times the floor.
    report({fmt::format("file round trip: a write of {} lines, each with a key", lines), cost, "ms",
            3.0 * static_cast<double>(lines) / 1000, floor, note});
  }
  EXPECT_GT(written, 0U);
}

}  // namespace
}  // namespace tavix::bench

// The team's crew log on a full disk: an append that finds no room leaves the day file as it was, so that the
// event is appended whole, and once, when there is room again.
#include <unistd.h>

#include <tavix/base/text.h>
#include <tavix/testing/manual_clock.h>
#include <tavix/testing/paths.h>
#include <tavix/testing/testing.h>

#include "own_disk.h"
#include "second_brain/second_brain.h"

namespace tavix {
namespace {

TEST(CrewLogOnAFullDisk, TakesAnEventWholeOrNotAtAll) {
  ASSERT_EQ(test::own_disk_unavailable(), "");
  const test::TempFolder folder;
  test::ManualClock clock;
  const SecondBrain brain(folder.path(), clock);
  const Date today = local_date(clock.now());
  const auto event = [&](std::string id, std::string summary) {
    return CrewEvent{"growth", today, "Ava", std::move(id), std::move(summary), "Kanban"};
  };
  const auto log = folder / "Second Brain/growth/wiki/team" / (format_date(today) + ".md");
  // Events until the day file's last page has less room than the next line needs, so that the line is cut.
  const auto page = static_cast<std::uintmax_t>(sysconf(_SC_PAGESIZE));
  const std::string summary(1000, 's');
  for (int event_number = 0; event_number == 0 || file_size(log) % page < page - summary.size() / 2;
       ++event_number) {
    test::must(brain.append_crew_log(event(fmt::format("e{}", event_number), "Done")));
  }
  const auto before = test::read_file(log);

  test::fill_disk();
  EXPECT_FALSE(brain.append_crew_log(event("last", summary)));
  EXPECT_EQ(test::read_file(log), before);
  test::free_disk();

  test::must(brain.append_crew_log(event("last", summary)));
  test::must(brain.append_crew_log(event("last", summary)));
  const auto after = test::read_file(log);
  EXPECT_TRUE(after.starts_with(before));
  EXPECT_EQ(text::split(after, summary).size(), 2U);
}

}  // namespace
}  // namespace tavix

/*
 * Fills a temporary folder with good and bad candidates and checks which ones list_report_files
 * names; each step builds on the files of the one before.
 */
#include "announcements/schedulers/report_files.h"

#include <sys/stat.h>

#include <tavix/base/uuid.h>
#include <tavix/testing/paths.h>
#include <tavix/testing/testing.h>

namespace tavix::announcements {
namespace {

using testing::SizeIs;

TEST(ReportFiles, AreRegularFilesInTheBotsOwnFolder) {
  namespace fs = std::filesystem;
  const test::TempFolder data;
  const auto bot_id = new_id();
  const auto reports = data / "workspaces" / bot_id / "reports";
  // Each name after the first two breaks one rule: hidden, capital extension, other extension, in
  // a subfolder, not UTF-8.
  for (const auto* name : {"a.csv", "b.json", ".c.csv", "d.CSV", "e.txt", "f.csv/g.csv", "\xff.csv"}) {
    test::write_file(reports / name, "");
  }
  fs::create_symlink(reports / "a.csv", reports / "link.csv");
  ASSERT_EQ(::mkfifo((reports / "pipe.csv").c_str(), 0600), 0);
  EXPECT_THAT(list_report_files(data.path(), bot_id),
              testing::UnorderedElementsAre("file:reports/a.csv", "file:reports/b.json"));

  // With a.csv and b.json this makes 27 candidates, so 20 is the cap.
  for (int i = 0; i < 25; ++i) test::write_file(reports / fmt::format("{}.csv", i), "");
  EXPECT_THAT(list_report_files(data.path(), bot_id), SizeIs(20));
  // The path still leads to the bot's folder, so it is the id itself that is refused.
  EXPECT_THAT(list_report_files(data.path(), "./" + bot_id), SizeIs(0));
  // The files stay readable through the link, so an empty list means the linked folder is refused.
  fs::rename(reports, data / "elsewhere");
  fs::create_directory_symlink(data / "elsewhere", reports);
  EXPECT_THAT(list_report_files(data.path(), bot_id), SizeIs(0));
}

}  // namespace
}  // namespace tavix::announcements

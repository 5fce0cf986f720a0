/*
 * Exercises the crew log, meeting pages and team memory against real files in a temporary folder,
 * with a manual clock. The fixture fixes one team, "growth", and one day, so each test can work
 * out the paths it inspects and can plant or remove files behind the class's back.
 */
#include "second_brain/second_brain.h"

#include <sys/stat.h>

#include <tavix/base/text.h>
#include <tavix/os/files.h>
#include <tavix/testing/manual_clock.h>
#include <tavix/testing/paths.h>
#include <tavix/testing/testing.h>

namespace tavix {
namespace {

using test::must;
using test::read_file;
using test::write_file;
using testing::HasSubstr;

class SecondBrainTest : public testing::Test {
 protected:
  CrewEvent event(std::string id, std::string summary = "Done", std::string area = "Kanban") {
    return {"growth", today, "Ava", std::move(id), std::move(summary), std::move(area)};
  }
  os::Path log_of(Date day) { return vault / "wiki/team" / (format_date(day) + ".md"); }

  // The order of these members matters: brain keeps a reference to clock, and today is read from
  // it.
  test::TempFolder folder;
  test::ManualClock clock;
  SecondBrain brain{folder.path(), clock};
  const Date today = local_date(clock.now());
  const os::Path vault = folder / "Second Brain/growth";
};

TEST_F(SecondBrainTest, LogsEachEventOnceWithFieldsThatCannotForgeAnother) {
  // Tries each way out of a field: a separator, a line break, and a marker opener nested in
  // another. If the opener survived, the log would seem to hold e2 already, and the later append
  // of e2 would be skipped.
  const auto first = event("e1", "Draft | launch\nplan <!<!---- tavix:e2 -->");
  must(brain.append_crew_log(first));
  must(brain.append_crew_log(first));
  must(brain.append_crew_log(event("e2")));

  EXPECT_THAT(
      read_file(log_of(today)),
      testing::MatchesRegex("---\ntype: crew-log\ndate: " + format_date(today) +
                            "\ntags: \\[crew\\]\nai-first: true\nconfidence: stated\n---\n"
                            "\n- [0-9]{2}:[0-9]{2} \\| Ava \\| Kanban \\| Draft   launch plan  tavix:e2 --> "
                            "\\| e1 <!-- tavix:e1 -->\n"
                            "\n- [0-9]{2}:[0-9]{2} \\| Ava \\| Kanban \\| Done \\| e2 <!-- tavix:e2 -->\n"));
}

TEST_F(SecondBrainTest, GivesAMeetingAPageThatIsNeverOverwritten) {
  const std::string meeting = "9b2e4c0d-8a7f-41d6-b3e5-c2a1f0d9e8c7";
  // Longer than the 1200 characters a log field may hold, so the page must show the whole report
  // and the log line a shortened one.
  const std::string report(5000, 'r');
  const auto page = vault / "wiki" / (meeting + ".md");
  must(brain.append_crew_log(event(meeting, report, "Roundtable")));
  EXPECT_EQ(read_file(page),
            "---\ntags: [roundtable]\ndate: " + format_date(today) + "\n---\n\n" + report + "\n");
  EXPECT_THAT(read_file(log_of(today)),
              HasSubstr("| " + report.substr(0, 1200) + " | [[" + meeting + "]] <!--"));

  write_file(page, "edited");
  // With the log gone, its marker is gone too, so the second append gets as far as the page and
  // must leave the edit alone.
  std::filesystem::remove(log_of(today));
  must(brain.append_crew_log(event(meeting, report, "Roundtable")));
  EXPECT_EQ(read_file(page), "edited");

  // The same id without hyphens is 32 digits long, which is not the form that gets a page.
  const auto digits = text::replace_all(meeting, "-", "");
  must(brain.append_crew_log(event(digits, "No meeting needed", "Roundtable")));
  EXPECT_FALSE(exists(vault / "wiki" / (digits + ".md")));
}

TEST_F(SecondBrainTest, RefusesBadIdsLinksSpecialFilesAndASecondWriter) {
  for (const auto* team : {"", "..", "a/b", "a b", "équipe"}) EXPECT_FALSE(brain.team_vault(team)) << team;
  // The refused ids must fail before the first folder is created.
  EXPECT_FALSE(exists(folder / "Second Brain"));

  must(brain.team_vault("growth"));
  {
    // Holds the lock through a separate open file, as another writer would. The scope ends before
    // the next append, so that the later failures do not come from this lock.
    const auto lock = must(os::open_for_append(vault / "wiki/team/.crew.lock"));
    must(os::lock_exclusively(lock));
    EXPECT_FALSE(brain.append_crew_log(event("e1")));
  }

  // The text contains a "|", so it would turn up in the memory if the link were followed.
  write_file(folder / "outside/secret", "a | b");
  create_symlink(folder / "outside/secret", log_of(today));
  // A plain open of a named pipe for reading waits for a writer, so a reader that did not refuse
  // it would hang here.
  ASSERT_EQ(mkfifo((vault / "CRITICAL_FACTS.md").c_str(), 0600), 0);
  EXPECT_FALSE(brain.append_crew_log(event("e1")));
  EXPECT_EQ(brain.read_team_memory("growth"), "");
  EXPECT_EQ(read_file(folder / "outside/secret"), "a | b");

  remove_all(vault / "wiki");
  // Now a folder on the way is the link, and nothing may be created at its target.
  create_directory_symlink(folder / "outside", vault / "wiki");
  EXPECT_FALSE(brain.append_crew_log(event("e1")));
  EXPECT_FALSE(exists(folder / "outside/team"));
}

TEST_F(SecondBrainTest, RemembersTheFactsAndTwelveEventsOfTheLastWeek) {
  // The cap on reading falls inside a character.
  std::string facts = "x";
  while (facts.size() < 300'000) facts += "é";
  write_file(vault / "CRITICAL_FACTS.md", facts);
  // Six days back is the oldest day that still counts; the file written for the day before it must
  // not appear.
  const auto last_day = today - std::chrono::days(6);
  write_file(log_of(today), "front matter\r\n\r\n- a | today\r\n");
  write_file(log_of(last_day - std::chrono::days(1)), "- too | old\n");
  auto expected =
      std::string(text::first_characters(facts, 1800)) + "\n" + format_date(today) + " - a | today";
  EXPECT_EQ(brain.read_team_memory("growth"), expected);

  std::string busy_day;
  for (int line = 0; line < 20; ++line) {
    busy_day += fmt::format("- {} | earlier\n", line);
    // Today's file already gives one entry, which leaves room for eleven of these twenty.
    if (line < 11) expected += fmt::format("\n{} - {} | earlier", format_date(last_day), line);
  }
  write_file(log_of(last_day), busy_day);
  EXPECT_EQ(brain.read_team_memory("growth"), expected);
}

}  // namespace
}  // namespace tavix

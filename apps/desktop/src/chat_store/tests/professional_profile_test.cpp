/*
 * Tests the check that a generated profile must pass and the generator whose profiles must pass
 * it. Refusals are tested by spoiling a sample that is known to pass, one fault at a time, and the
 * generator's results are put through the same check.
 */
#include "chat_store/professional_profile.h"

#include <functional>

#include <tavix/testing/testing.h>

namespace tavix {
namespace {

// Fixed, because the check holds the career against it: the last post must reach 2026.
const Timestamp now = Date(std::chrono::year(2026) / 6 / 1);

// The numbers agree with each other: 2018 to 2026 makes the 8 years of experience, and the second
// post starts in the year the first ends. The blanks around the title must survive the check.
ProfessionalProfile sample() {
  return {.full_name = "Zoë O’Neil-Díaz",
          .age = 34,
          .title = " Analyst ",
          .seniority = "Senior",
          .experience_years = 8,
          .skills = {"SQL"},
          .summary = "Reads numbers.",
          .career = {{"Assistant", 2018, 2021, "Reports", "A ledger"},
                     {"Analyst", 2021, 2026, "Plans", "A model"}}};
}

TEST(ProfileCheck, KeepsAPlausibleReplyExactlyAsWritten) {
  auto reply = json::write(sample());
  // Blanks after the JSON are allowed, so they pad the reply to the greatest length accepted; one
  // more is refused.
  reply.resize(16384, ' ');
  EXPECT_EQ(check_generated_profile(reply, now), sample());
  EXPECT_FALSE(check_generated_profile(reply + " ", now));
  EXPECT_FALSE(check_generated_profile("```json\n" + json::write(sample()) + "\n```", now));
}

TEST(ProfileCheck, RefusesEachImplausibleField) {
  using Profile = ProfessionalProfile;
  // Each entry breaks the sample in one place. Some faults show only against other fields: at 25,
  // eight years of experience would start at 17; a start in 2017 makes nine years, not eight; a
  // start in 2022 leaves a gap after 2021. With 2030 in both places the posts still join, but the
  // second ends before it starts.
  const std::vector<std::function<void(Profile&)>> faults = {
      [](Profile& p) { p.full_name = "Zoë"; },
      [](Profile& p) { p.full_name = "Agent 47"; },
      [](Profile& p) { p.full_name = "Zoë\tDíaz"; },
      [](Profile& p) { p.full_name = "A " + std::string(99, 'b'); },
      [](Profile& p) { p.age = 86; },
      [](Profile& p) { p.age = 25; },
      [](Profile& p) { p.seniority = "senior"; },
      [](Profile& p) { p.seniority = "Lead"; },
      [](Profile& p) { p.title = "\u00a0"; },
      [](Profile& p) { p.summary.assign(1001, 'a'); },
      [](Profile& p) { p.skills.clear(); },
      [](Profile& p) { p.skills.assign(13, "SQL"); },
      [](Profile& p) { p.skills.emplace_back(" "); },
      [](Profile& p) { p.career.clear(); },
      [](Profile& p) { p.career.resize(9, {"Analyst", 2026, 2026, "Plans", "A model"}); },
      [](Profile& p) { p.career[0].from_year = 2017; },
      [](Profile& p) { p.career[1].from_year = 2022; },
      [](Profile& p) { p.career[1].to_year = 2025; },
      [](Profile& p) { p.career[0].to_year = p.career[1].from_year = 2030; },
      [](Profile& p) { p.career[1].project.clear(); },
  };
  for (const auto& introduce : faults) {
    auto profile = sample();
    introduce(profile);
    EXPECT_FALSE(check_generated_profile(json::write(profile), now)) << json::write(profile);
  }
}

TEST(ProfileGenerator, FollowsTheRoleAndAlwaysPassesTheCheck) {
  struct Case {
    std::string role, title, seniority, first_skill;
  };
  // The title is the first line, trimmed, so "junior" on the second line doesn't count. "intern"
  // makes a junior only as a whole word, not inside "International". In the last case é takes
  // bytes 1000 and 1001, and the title drops it whole rather than keep half.
  const Case cases[] = {
      {"  \n", "Generalist", "Mid-level", "Research"},
      {" Sr. Backend Developer\r\nand junior cook", "Sr. Backend Developer", "Senior", "Software design"},
      {"Marketing intern", "Marketing intern", "Junior", "Research"},
      {"International sales", "International sales", "Mid-level", "Research"},
      {std::string(999, 'x') + "é", std::string(999, 'x'), "Mid-level", "Research"},
  };
  for (const auto& [role, title, seniority, first_skill] : cases) {
    // Only the title, seniority, first skill and summary are compared with fixed values; the rest
    // may come out as it likes, but must pass the check each time.
    for (int attempt = 0; attempt < 50; ++attempt) {
      const auto profile = generate_professional_profile(role, "\n First duty \nSecond duty", now);
      ASSERT_EQ(check_generated_profile(json::write(profile), now), profile) << json::write(profile);
      ASSERT_EQ(std::tie(profile.title, profile.seniority, profile.skills[0]),
                std::tie(title, seniority, first_skill));
      ASSERT_EQ(profile.summary, "First duty");
    }
  }
}

}  // namespace
}  // namespace tavix

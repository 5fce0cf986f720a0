/*
 * Checks how plan records are read and written, which rule validate_draft_plan reports for a
 * broken plan, and how prerequisite outputs are listed. The validation tests start from one valid
 * plan, change it, and pass it on as JSON text, so strict reading is part of what they exercise.
 * Error messages are compared word for word, which also pins the order in which the rules are
 * checked.
 */
#include <functional>

#include <tavix/testing/testing.h>

#include "announcements/plan/task_view.h"
#include "announcements/plan/validation.h"

namespace tavix::announcements {
namespace {

using test::error_of;
using test::must;
using testing::StartsWith;

const IdSet participants{"ava", "ben"};

PlanTask task(std::string id, std::int32_t day = 1, std::vector<std::string> depends_on = {}) {
  return {std::move(id), "Title", "Do it", "ava", false, std::move(depends_on), day, "g"};
}

// Tasks are sorted by day (1, 1, 3) and depend on earlier ones, and the single goal is served by
// all three. A change here can make rows of the table below break a different rule than intended.
Plan valid_plan() {
  return {.report = "Report",
          .goals = {{"g", "Grow", "20 leads", "leads", ">= 20", "day 7", "file:leads.csv", "daily", "ben"}},
          .tasks = {task("a"), task("b", 1, {"a"}), task("c", 3, {"a", "b"})}};
}

// For a valid plan error_of returns "(no error)", the text that the table calls `accepted`.
std::string verdict(const Plan& plan, const BacklogOffers& offers = {}) {
  return error_of(validate_draft_plan(json::write(plan), participants, offers));
}

TEST(PlanRecords, ReadStrictlyWithDefaultsForOfferedTasks) {
  const auto read_task_list = [](std::string_view text) { return json::read<std::vector<PlanTask>>(text); };
  // The input leaves out the four defaulted fields and has its keys in another order; the output
  // has them all, in the order of `fields`.
  const auto tasks = must(read_task_list(R"([{"goalId":"g","day":2,"dependsOn":[],"id":"item1"}])"));
  EXPECT_EQ(write_task_list(tasks),
            R"([{"id":"item1","title":"","instructions":"","ownerId":"","textOnly":false,)"
            R"("dependsOn":[],"day":2,"goalId":"g"}])");

  // A default covers an absent title but not a null one. The last row gives a task as an array:
  // after "a" at index 0, the defaults fill indexes 1 to 4, and `dependsOn` at index 5 is the
  // first that has none, hence "invalid length 5".
  const std::pair<std::string_view, std::string> refused[] = {
      {R"([{"id":"a","day":1,"goalId":"g"}])", "missing field `dependsOn`"},
      {R"([{"id":"a","title":null}])", "invalid type: null, expected a string"},
      {R"([{"id":"a","day":1.0}])", "invalid type: floating point `1.0`, expected i32"},
      {R"([{"priority":1}])", "unknown field `priority`, expected one of `id`, `title`"},
      {R"([["a"]])", "invalid length 5, expected struct Task with 8 elements"},
  };
  for (const auto& [text, message] : refused)
    EXPECT_THAT(error_of(read_task_list(text)), StartsWith(message));
}

TEST(DraftValidation, TakesOffOneCompleteCodeFence) {
  const auto plan = json::write(valid_plan());
  for (const auto& answer : {plan, "```json\n" + plan + "\n```", "```" + plan + "```"}) {
    EXPECT_EQ(must(validate_draft_plan(answer, participants, {})).tasks, valid_plan().tasks);
  }
  // Refused are a fence that is not closed, a space before the opening fence, and four backticks:
  // taking three off the front leaves one, which cannot close the fence.
  for (const auto& answer : {"```json\n" + plan, " ```json\n" + plan + "\n```", std::string("````")}) {
    EXPECT_EQ(error_of(validate_draft_plan(answer, participants, {})),
              "The draft plan was not valid structured JSON.");
  }
}

TEST(DraftValidation, NamesTheFirstBrokenRule) {
  const std::string accepted = "(no error)";
  const std::string report = "The plan report was missing or too long.";
  const std::string count = "The draft plan has an invalid task count.";
  const std::string goal =
      "Each goal needs a unique ID, a participant owner, all measurement fields and at least one task.";
  const std::string days = "Link tasks to goals and order them by day starting at day 1.";
  const std::string ids = "The draft plan has invalid or duplicate task IDs.";
  const std::string field = "The draft plan has an invalid task field.";
  // The added tasks take their index as id, so ids stay unique, and day 3, so the list stays
  // sorted. The task count is then the one thing that changes.
  const auto grow_to = [](Plan& plan, std::size_t size) {
    while (plan.tasks.size() < size) plan.tasks.push_back(task(std::to_string(plan.tasks.size()), 3));
  };

  // Some changes break two rules, and the row shows which is met first. Renaming the goal to
  // "unserved" also unlinks the tasks, but goals are checked before the schedule. Seven times "a"
  // is too many dependencies before it is a repeated one. Letting "a" depend on "c" would close a
  // cycle, but day 3 lies after day 1 and that is reported first.
  const std::pair<std::function<void(Plan&)>, std::string> cases[] = {
      {[](Plan& p) { p = {.report = "Nothing to do"}; }, accepted},
      {[](Plan& p) { p.report.assign(24576, 'r'); }, accepted},
      {[](Plan& p) { p.report.assign(24577, 'r'); }, report},
      {[](Plan& p) { p.report = " \n"; }, report},
      {[](Plan& p) { p.tasks.clear(); }, count},
      {[&](Plan& p) { grow_to(p, 90); }, accepted},
      {[&](Plan& p) { grow_to(p, 91); }, count},
      {[](Plan& p) { p.goals.clear(); },
       "Define at least one objective with a measurable key result and KPI."},
      {[](Plan& p) { p.goals.push_back(p.goals[0]); }, goal},
      {[](Plan& p) { p.goals[0].cadence.assign(501, 'c'); }, goal},
      {[](Plan& p) { p.goals[0].owner_id = "eve"; }, goal},
      {[](Plan& p) { p.goals[0].id = "unserved"; }, goal},
      {[](Plan& p) { p.tasks[1].goal_id = "other"; }, days},
      {[](Plan& p) { p.tasks = {task("a", 2)}; }, days},
      {[](Plan& p) { p.tasks.push_back(task("d", 2)); }, days},
      {[](Plan& p) { p.tasks[2].id.assign(64, 'i'); }, accepted},
      {[](Plan& p) { p.tasks[2].id.assign(65, 'i'); }, ids},
      {[](Plan& p) { p.tasks[2].id = "a.b"; }, ids},
      {[](Plan& p) { p.tasks[2] = {.id = "a", .day = 3, .goal_id = "g"}; }, ids},
      {[](Plan& p) { p.tasks[0].owner_id = "eve"; },
       "The draft plan names an agent without a successful contribution."},
      {[](Plan& p) { p.tasks[0].title.assign(161, 't'); }, field},
      {[](Plan& p) { p.tasks[0].instructions = " "; }, field},
      {[](Plan& p) { p.tasks[2].depends_on.assign(7, "a"); }, field},
      {[](Plan& p) { p.tasks[0].depends_on = {"b"}; }, "The draft plan has a dependency cycle."},
      {[](Plan& p) { p.tasks[2].depends_on = {"a", "a"}; }, "The draft plan repeats a dependency."},
      {[](Plan& p) { p.tasks[2].depends_on = {"z"}; }, "The draft plan has an unknown dependency."},
      {[](Plan& p) { p.tasks[0].depends_on = {"c"}; },
       "Schedule prerequisites no later than their dependents."},
  };
  for (int row = 0; const auto& [change, expected] : cases) {
    auto plan = valid_plan();
    change(plan);
    EXPECT_EQ(verdict(plan), expected) << "row " << row;
    ++row;
  }
}

TEST(DraftValidation, LedDepartmentsTakeOfferedWorkOnly) {
  const BacklogOffers offers{.led_members = {"ben"},
                             .items = {{"item1", {"Draft", "Write", "ben", true, true, "Helps", "Exists"}}}};
  auto plan = valid_plan();
  // Owner, title and instructions are left out and come from the offer with the same id, the
  // instructions joined from three of its texts.
  plan.tasks.push_back({.id = "item1", .depends_on = {"a"}, .day = 4, .goal_id = "g"});
  EXPECT_EQ(must(validate_draft_plan(json::write(plan), participants, offers)).tasks.back(),
            (PlanTask{"item1", "Draft", "Write\n\nHelps\n\nExists", "ben", true, {"a"}, 4, "g"}));

  plan.tasks.back().owner_id = "ava";
  EXPECT_EQ(verdict(plan, offers), "Keep the assignee selected by the team lead.");
  // The last task still has the wrong owner, but tasks are completed in order, so the first one is
  // reported: ben is a led member and "a" is no offered item.
  plan.tasks[0].owner_id = "ben";
  EXPECT_EQ(verdict(plan, offers), "Use an exact offered item ID for members of a led department.");
}

TEST(PrerequisiteEntries, FollowTheDependencyOrderAndCutLongOutputs) {
  std::vector<PlanTaskView> tasks{{task("a")}, {task("b")}};
  // The text is 8193 bytes long, since é takes two. A cut at 8192 would split it, so the whole
  // character goes.
  tasks[1].output = std::string(8191, 'x') + "é";
  const json::Array expected{json::Object{{"taskId", "b"}, {"output", std::string(8191, 'x')}},
                             json::Object{{"taskId", "a"}, {"output", ""}}};
  EXPECT_EQ(prerequisite_entries(task("c", 1, {"b", "a"}), tasks), expected);
}

}  // namespace
}  // namespace tavix::announcements

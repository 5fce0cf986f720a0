// The whole road from a goal to a finished plan, and what becomes of it when the program dies on the way.
#include <utility>

#include <tavix/base/uuid.h>
#include <tavix/testing/testing.h>

#include "support/chat_driver.h"

namespace tavix {
namespace {

using json::Array;
using json::Object;
using test::ScriptedReply;
using testing::ElementsAre;
using testing::HasSubstr;
using Reply = std::optional<ScriptedReply>;

// A request to the model, as the scripts below tell them apart.
struct Request {
  // Keeps the first system message as the instructions and the first user message that parses to a
  // JSON object as the input. Plain text leaves the input without an object, so the search goes on
  // to the next user message.
  explicit Request(const json::Value& body) : text(body.dump()) {
    for (const auto& message : body["messages"].elements()) {
      const auto content = message["content"].string_or();
      if (message["role"] == "system" && instructions.empty()) instructions = content;
      if (message["role"] == "tool") tool_results.push_back(content);
      if (message["role"] == "user" && !input.is_object())
        input = json::parse(content).value_or(json::Value());
    }
    // Stays empty when the input names no task, which is how the scripts tell a meeting's or a
    // chat's request from a mission's.
    task = input["task"]["id"].string_or();
  }

  std::string text;
  std::string instructions;
  json::Value input;  // a meeting's context or a mission's brief
  std::string task;   // of a mission
  // In the order of the calls. Their number tells a script which step a mission is at: 0 before
  // its first tool has answered, 1 after it. A request sent again after a restart thus gets the
  // answer for its step, with no counter to keep.
  std::vector<std::string> tool_results;
};

// Calling this tool makes the program send the model a "Director policy" request, which the
// default script answers with a business proposal for the user to decide.
const auto consultation =
    ScriptedReply::calling("director_consult", Object{{"question", "Ads?"}, {"recommendation", "Yes"}});
// The line that final_tasks() gives for item2 when item1 does not end well.
const std::string blocked = "blocked: A prerequisite task did not complete.";

// The marketing lead, Ava and Ben plan two tasks: Ava's "item1", and Ben's "item2", which depends on it.
class GoalToPlan : public testing::Test, protected test::ChatDriver {
 protected:
  using Script = std::function<Reply(const Request&)>;

  // The ids must be known before script() is called, because it builds the offers and the plan
  // from them. The first three agents of the roster become the lead, Ava and Ben, in this order.
  GoalToPlan() {
    driver.ok("team_install", {{"id", "marketing"}});
    const auto roster = driver.ok("announcement_roster")["agents"];
    recipients = {roster.at(0), roster.at(1), roster.at(2)};
    lead = roster.at(0)["id"].string_or();
    ava = roster.at(1)["id"].string_or();
    ben = roster.at(2)["id"].string_or();
    script({});
  }

  // Where the script says nothing, all goes well.
  void script(const Script& special) {
    // Replaces the whole script. The offers and the plan are copied in, so later changes to the
    // fixture's ids do not reach them. An empty function is tested for first, since calling one
    // would throw.
    model.answer_by([special, offers = offers(), plan = plan()](const json::Value& body) -> Reply {
      const Request request(body);
      if (auto reply = special ? special(request) : std::nullopt) return reply;
      if (request.instructions.starts_with("Team backlog")) return ScriptedReply::saying(offers.dump());
      if (request.instructions.starts_with("Decide on")) return ScriptedReply::saying(plan.dump());
      if (request.instructions.starts_with("Director policy")) {
        return ScriptedReply::saying(
            R"({"kind":"business","category":"budget","question":"Spend?","recommendation":"Spend 5","impact":"5"})");
      }
      return ScriptedReply::saying(request.task.empty() ? "A note" : "Result of " + request.task);
    });
  }

  // The offers carry no ids. The plan refers to them by position, so their order matters:
  // "Research" is item1 and "Launch" is item2.
  json::Value offers() const {
    const auto item = [](std::string title, std::string owner) {
      return Object{{"title", title},
                    {"instructions", "Work"},
                    {"ownerId", owner},
                    {"value", "Use"},
                    {"acceptance", "Test"}};
    };
    return Object{{"tasks", Array{item("Research", ava), item("Launch", ben)}}};
  }

  // The prerequisite is item2's. Passing "item2" makes that task depend on itself, the shortest
  // possible cycle.
  json::Value plan(std::string prerequisite = "item1") const {
    const Object goal{
        {"id", "g"},         {"objective", "Grow"}, {"keyResult", "20 leads"}, {"kpi", "leads"},
        {"target", ">= 20"}, {"deadline", "day 7"}, {"source", "unavailable"}, {"cadence", "daily"},
        {"ownerId", ava}};
    const auto task = [](std::string id, Array depends_on) {
      return Object{{"id", id}, {"dependsOn", depends_on}, {"day", 1}, {"goalId", "g"}};
    };
    return Object{{"report", "# Plan"},
                  {"goals", Array{goal}},
                  {"tasks", Array{task("item1", {}), task("item2", {std::move(prerequisite)})}}};
  }

  // An answer that stops after its first part. Waiting for the shared hold to be reached tells a
  // test that the model has been asked and that the reply is still open.
  ScriptedReply held() const { return {.chunks = {"Half"}, .hold = hold}; }

  // Uses the fixture's one id each time, so a second call repeats the same announcement and does
  // not make a new one.
  void submit() {
    driver.ok("announcement_submit", {{"id", id}, {"prompt", "Launch it"}, {"reviewed", recipients}});
  }
  void approve() { driver.ok("announcement_approve", {{"id", id}}); }
  // The meeting goes on after the submission has been answered, so the draft must be awaited
  // before there is something to approve.
  void submit_and_approve() {
    submit();
    await_state("draft");
    approve();
  }

  json::Value announcement() { return driver.ok("announcement_get", {{"id", id}}); }
  // Polls until the condition holds and returns the very snapshot that met it, so that callers do
  // not read a later state. On a timeout it throws with the last snapshot, which ends the test
  // there and shows where the plan stood.
  json::Value await(std::function<bool(const json::Value& coordination)> condition) {
    json::Value seen;
    if (test::eventually([&] { return condition(seen = announcement()["coordination"]); })) return seen;
    throw std::runtime_error("the plan stays at " + seen.dump());
  }
  // Polling can miss a state that passes quickly, so wait for one in which the plan rests, such as
  // "draft" or "failed".
  json::Value await_state(std::string state) {
    return await([&](const json::Value& coordination) { return coordination["state"] == state; });
  }
  // Looks at the first task alone, the one that consults the Director in these tests. The id
  // returned is the one that announcement_decide takes.
  std::string await_decision() {
    const auto open =
        await([](const json::Value& plan) { return plan["tasks"].at(0)["awaitingApproval"] == true; });
    return open["tasks"].at(0)["businessDecision"]["id"].string_or();
  }
  // A restart marks a plan finished until its queued tasks are taken up again.
  std::vector<std::string> final_tasks() {
    // Looking at the last task is enough: item2 depends on item1, so it cannot leave the queue
    // before item1 has ended. The plan needs at least one task, as back() has no meaning on an
    // empty list.
    const auto finished = await([](const json::Value& plan) {
      return plan["state"] == "finished" && plan["tasks"].elements().back()["state"] != "queued";
    });
    std::vector<std::string> tasks;
    for (const auto& task : finished["tasks"].elements()) {
      // A task without an output shows its error instead, giving "ready: Result of item1" or
      // "failed: Business proposal rejected."
      tasks.push_back(task["state"].string_or() + ": " + task["output"].string_or(task["error"].string_or()));
    }
    return tasks;
  }
  void expect_success() {
    EXPECT_THAT(final_tasks(), ElementsAre("ready: Result of item1", "ready: Result of item2"));
  }

  std::vector<std::string> deliveries() {
    const auto view = announcement();
    std::vector<std::string> states;
    for (const auto& recipient : view["recipients"].elements())
      states.push_back(recipient["delivery"].string_or());
    return states;
  }
  // Counts over the whole test, including what was asked before a restart, so a repeated request
  // shows as a higher number.
  std::size_t requests_starting(std::string_view instructions) {
    std::size_t count = 0;
    for (const auto& body : model.requests()) count += Request(body).instructions.starts_with(instructions);
    return count;
  }

  // A command that leaves a line in Ava's workspace each time it runs.
  static ScriptedReply counted_command(const std::string& then = "true") {
    // The line is written before the rest of the command runs, so a test can see that the tool has
    // started while it is still busy. The relative path lands in the workspace of the task's
    // owner, so use it for item1, which is Ava's.
    return ScriptedReply::calling(
        "computer_run", Object{{"program", "sh"}, {"args", Array{"-c", "echo ran >> runs; " + then}}});
  }
  // Empty until the first run, then "ran\n" for one run and "ran\nran\n" for two.
  std::string runs() {
    const auto file = driver.data_folder() / "workspaces" / ava / "runs";
    return std::filesystem::exists(file) ? test::read_file(file) : "";
  }

  // Not constant, because a plan that begins in a chat stands under the id of its message, which a
  // test then stores here.
  std::string id = new_id();
  Array recipients;
  std::string lead, ava, ben;
  const std::shared_ptr<test::Hold> hold = std::make_shared<test::Hold>();
};

// The road of one goal, walked in steps so that each test checks one of them: the team's notes, a lead who
// updates the channel and consults the Director, a business decision that the user approves with a word in
// the channel, and the goal submitted and approved twice on the way and once more at the end.
class TheRoad : public GoalToPlan {
 protected:
  TheRoad() {
    // The team's notes stand before each mission's brief, which the Director must still find.
    test::write_file(driver.data_folder() / "Second Brain/marketing/CRITICAL_FACTS.md", "We sell tea.");
    // Item1 takes three steps: with no tool result it posts to the channel, with one it consults
    // the Director, and with two it falls through to the default answer, "Result of item1".
    script([](const Request& request) -> Reply {
      if (request.task != "item1") return std::nullopt;
      if (request.tool_results.empty())
        return ScriptedReply::calling("team_send", Object{{"kind", "update"}, {"body", "On it"}});
      return request.tool_results.size() == 1 ? Reply(consultation) : std::nullopt;
    });
  }

  json::Value to_the_draft() {
    submit();
    submit();
    return await_state("draft");
  }
  std::string to_the_decision() {
    to_the_draft();
    approve();
    approve();
    return await_decision();
  }
  void to_the_end() {
    const auto decision = to_the_decision();
    // Posted while the decision is still open and the mission stands still, so that the message is
    // in the channel before Ava's next request is made.
    driver.ok("announcement_channel_send",
              {{"id", id},
               {"requestId", new_id()},
               {"post", Object{{"kind", "message"}, {"body", "Keep it cheap"}}}});
    driver.ok("announcement_decide", {{"id", decision}, {"approved", true}});
    expect_success();
    // The plan is finished by now; repeating both commands must neither reopen it nor send the
    // model anything.
    submit();
    approve();
  }

  // Three deliveries, nine notes, the offers and the plan; Ava's three steps, the Director and Ben.
  static constexpr std::size_t all_requests = 19;
  // Indices follow the order in which the model was asked. The tests count from the end, where the
  // order is fixed because item2 waits for item1.
  Request request(std::size_t index) { return Request(model.requests().at(index)); }
};

TEST_F(TheRoad, AGoalSubmittedTwiceIsDeliveredAndMetOnceIntoADraft) {
  const auto draft = to_the_draft();
  EXPECT_THAT(deliveries(), testing::Each("delivered"));
  // Three notes from each of the three recipients. A second meeting started by the repeated
  // submission would show here as more.
  EXPECT_EQ(draft["rounds"].elements().size(), 9);
  // The plan's answer holds ids without titles, so this title shows that item2 was matched with
  // the second offer.
  EXPECT_EQ(draft["tasks"].at(1)["title"], "Launch");
  EXPECT_EQ(draft["tasks"].at(1)["state"], "backlog");
}

TEST_F(TheRoad, AnOpenDecisionShowsOnTheBoardBesideTheChannel) {
  to_the_decision();
  const auto board = driver.ok("announcement_workspace", {{"view", "kanban"}, {"team", "marketing"}});
  EXPECT_EQ(board["meetings"].at(0)["pending"], 1);
  EXPECT_EQ(board["workload"].at(2)["state"], "waiting");
  // The update is item1's first step and the consultation its second, so the post is there by the
  // time a decision is open.
  EXPECT_THAT(driver.ok("announcement_channel_list", {{"id", id}}).dump(), HasSubstr("On it"));
}

TEST_F(TheRoad, APlanRunsOnceHoweverOftenItIsSubmittedAndApproved) {
  to_the_end();
  EXPECT_EQ(model.requests().size(), all_requests);
}

TEST_F(TheRoad, TheDirectorSeesTheTeamsNotesTheDecisionAndTheChannel) {
  to_the_end();
  // Index 17 of 0 to 18, the request just before Ben's. It carries two tool results, the channel
  // update's at 0 and the consultation's at 1, where "Spend 5" is the proposal's recommendation.
  const auto director = request(all_requests - 2);
  EXPECT_THAT(director.text, HasSubstr("We sell tea."));
  EXPECT_THAT(director.tool_results.at(1), HasSubstr("Approved: Spend 5"));
  EXPECT_THAT(director.text, HasSubstr("Keep it cheap"));
}

TEST_F(TheRoad, ADependentTaskStartsFromItsPrerequisitesOutput) {
  to_the_end();
  // Ben's is the last request, since his task cannot start until item1 has its output.
  EXPECT_EQ(request(all_requests - 1).input["prerequisites"].at(0)["output"], "Result of item1");
  const auto thread_id = announcement()["coordination"]["tasks"].at(1)["threadId"].string_or();
  EXPECT_EQ(lines(thread_id).back(), "Result of item2");
}

TEST_F(GoalToPlan, AnInvalidDraftFailsTheMeetingWithTheRuleItBroke) {
  // Each try gets the same cyclic plan, so asking again cannot mend the draft.
  script([cyclic = plan("item2")](const Request& request) {
    return request.instructions.starts_with("Decide on") ? Reply(ScriptedReply::saying(cyclic.dump()))
                                                         : std::nullopt;
  });
  submit();
  EXPECT_EQ(await_state("failed")["error"], "The draft plan has a dependency cycle.");
  // The model is asked three times in all before the meeting gives up.
  EXPECT_EQ(requests_starting("Decide on"), 3);
}

TEST_F(GoalToPlan, AFailedTaskBlocksItsDependents) {
  // The model's refusal comes as an HTTP status. The task's error is a general sentence, and item2
  // ends as blocked without a mission of its own.
  script(
      [](const Request& request) { return request.task == "item1" ? Reply({.status = 400}) : std::nullopt; });
  submit_and_approve();
  EXPECT_THAT(final_tasks(),
              ElementsAre("failed: The mission could not complete. Open the mission for details.", blocked));
}

TEST_F(GoalToPlan, ARejectedProposalFailsItsTask) {
  // Answers whatever step item1 is at with another consultation. That does not loop, because the
  // rejection ends the task before the model is asked again.
  script([](const Request& request) { return request.task == "item1" ? Reply(consultation) : std::nullopt; });
  submit_and_approve();
  driver.ok("announcement_decide", {{"id", await_decision()}, {"approved", false}});
  EXPECT_THAT(final_tasks(), ElementsAre("failed: Business proposal rejected.", blocked));
}

// The lead, Ava's Director, is removed while it is asked: it proposes nothing, is not asked again, and Ava's
// mission goes on without a decision.
TEST_F(GoalToPlan, ARemovedDirectorDecidesNothingAndTheMissionGoesOn) {
  // The held answer is a complete, valid proposal, so nothing but the removal can be the reason
  // that no decision comes of it.
  script([held = ScriptedReply{.chunks = {R"({"kind":"business","category":"budget","question":"Spend?",)"
                                          R"("recommendation":"Spend 5","impact":"5"})"},
                               .hold = hold}](const Request& request) -> Reply {
    if (request.instructions.starts_with("Director policy")) return held;
    // Item1 consults twice, with 0 and with 1 result. The second consultation comes after the
    // removal and shows that the Director is not asked again.
    return request.task == "item1" && request.tool_results.size() < 2 ? Reply(consultation) : std::nullopt;
  });
  submit_and_approve();
  // Without this wait the removal could come before the Director is asked, and the test would
  // check another case.
  hold->wait_until_reached();
  driver.ok("chat_bot_remove", {{"botId", lead}});
  hold->release();

  expect_success();
  EXPECT_EQ(requests_starting("Director policy"), 1);
  std::vector<std::string> answers;
  for (const auto& body : model.requests()) {
    // Each request repeats the earlier results, so the last one of item1 leaves the full list of
    // two here.
    if (const Request request(body); request.task == "item1") answers = request.tool_results;
  }
  EXPECT_THAT(answers, ElementsAre(HasSubstr("No valid Director decision."),
                                   HasSubstr("No valid Director decision.")));
}

TEST_F(GoalToPlan, ALeadHandsTheUsersGoalToTheTeam) {
  script([](const Request& request) {
    // The "Please: " prefix marks the lead's chat, as the brief passed on to the team is just
    // "Launch it". The check for results keeps the lead from calling the tool a second time.
    const bool is_first_step = request.text.contains("Please: Launch it") && request.tool_results.empty();
    return is_first_step ? Reply(ScriptedReply::calling("team_plan", Object{{"brief", "Launch it"}}))
                         : std::nullopt;
  });
  // The plan is found under the id of the user's message, so the fixture's helpers work on it from
  // here on.
  id = send(new_thread(lead), "Please: Launch it");
  driver.next_event("chat://done");
  await_state("draft");
  // More than the fixture's three recipients, since this announcement was made by the tool and not
  // by submit().
  EXPECT_EQ(deliveries().size(), 6);
}

TEST_F(GoalToPlan, ATaskThatABotCreatedRunsWithAWorkingChannel) {
  // The task's requestId becomes the announcement's id, which lets deliveries() and approve() find
  // it without a submission.
  const Object task{{"requestId", id}, {"title", "Post"}, {"instructions", "Write it"}, {"ownerId", ben}};
  script([task](const Request& request) -> Reply {
    // Any request that has a result ends its turn by repeating it. Without one, Ava's chat, which
    // has no task id, creates the task, and Ben's mission posts to the channel.
    if (!request.tool_results.empty()) return ScriptedReply::saying(request.tool_results[0]);
    return request.task.empty()
               ? ScriptedReply::calling("team_create_task", task)
               : ScriptedReply::calling("team_send", Object{{"kind", "update"}, {"body", "On it"}});
  });
  ask(new_thread(ava), "Have Ben write a post");
  // Restarting before the approval shows that the created task is read back from storage and can
  // still be run.
  driver.restart();
  EXPECT_THAT(deliveries(), ElementsAre("delivered", "delivered"));

  approve();
  // Only the state is compared, because the output is whatever the channel tool answered.
  EXPECT_THAT(final_tasks(), ElementsAre(testing::StartsWith("ready")));
  EXPECT_THAT(driver.ok("announcement_channel_list", {{"id", id}}).dump(), HasSubstr("On it"));
}

// Stop counts a tool that it cut short as a crash does: its effect is unknown, and it is not run again.
TEST_F(GoalToPlan, StopInsideAToolLeavesItsTaskUnconfirmed) {
  script([](const Request& request) {
    // With exec, sleep takes the place of the shell, so the process that was started is the one
    // that must be stopped. Left alone it would run for ten minutes.
    return request.task == "item1" ? Reply(counted_command("exec sleep 600")) : std::nullopt;
  });
  submit_and_approve();
  // The stop must fall inside the tool, and the written line is the proof that the command is
  // running.
  ASSERT_TRUE(test::eventually([&] { return !runs().empty(); }));
  const auto thread_id = announcement()["coordination"]["tasks"].at(0)["threadId"].string_or();
  // Taken before the request to cancel, so the limit below covers the cancelling as well as the
  // end of the plan.
  const auto cancelled = std::chrono::steady_clock::now();
  EXPECT_EQ(driver.ok("chat_thread_cancel", {{"threadId", thread_id}}), true);

  EXPECT_THAT(final_tasks(),
              ElementsAre("unconfirmed: Operation interrupted. Verify its result before retrying.", blocked));
  EXPECT_EQ(runs(), "ran\n");
  EXPECT_LT(std::chrono::steady_clock::now() - cancelled, 5s) << "the command was not cut short";
  EXPECT_EQ(lines(thread_id).back(), "Mission cancelled (failed)");
}

// Quitting must leave what a crash leaves.
class Interrupted : public GoalToPlan, public testing::WithParamInterface<std::string> {
 protected:
  void interrupt() {
    GetParam() == "Kill" ? driver.kill() : driver.quit();
    // Changed while the program is down: resumed work must not meet the old script, whose hold
    // these tests do not release.
    script({});
    driver.restart();
  }
};

// The suffix becomes part of the test's name, as in "By/Interrupted.ADeliveryIsNotSentAgain/Kill".
INSTANTIATE_TEST_SUITE_P(By, Interrupted, testing::Values("Kill", "Quit"),
                         [](const auto& way) { return way.param; });

TEST_P(Interrupted, ADeliveryIsNotSentAgain) {
  // Deliveries go out one by one, so holding the second request leaves one recipient served, one
  // in doubt and one not yet reached.
  script([count = 0, held = held()](const Request&) mutable {
    return ++count == 2 ? Reply(held) : std::nullopt;
  });
  submit();
  hold->wait_until_reached();
  interrupt();

  EXPECT_THAT(deliveries(), ElementsAre("delivered", "unconfirmed", "notSent"));
  EXPECT_EQ(announcement()["coordination"]["error"], "The app closed during coordination.");
  // Submitting the same announcement again must not retry the doubtful delivery or send the
  // missing one; the count of requests at the end would show either.
  submit();
  script([](const Request& request) -> Reply {
    if (request.instructions.starts_with("Team backlog")) return ScriptedReply::saying(R"({"tasks":[]})");
    return ScriptedReply::saying(R"({"report":"Nothing to do alone","goals":[],"tasks":[]})");
  });
  driver.ok("announcement_coordinate", {{"id", id}});
  // The one recipient whose delivery is certain meets alone and writes three notes. Without tasks
  // the plan goes straight to its end, with no draft to approve.
  EXPECT_EQ(await_state("finished")["rounds"].elements().size(), 3);
  // Two deliveries, one of them cut short, then three notes, then the offers and the plan: seven
  // requests.
  EXPECT_EQ(model.requests().size(), 2 + 3 + 2);
}

TEST_P(Interrupted, AMeetingGoesOnWhereItStopped) {
  // Ben is the last of the three, so by the time his discussion note is held the brainstorm is
  // complete.
  script([ben = ben, held = held()](const Request& request) {
    return request.instructions.starts_with("Discuss") && request.input["selfId"] == ben ? Reply(held)
                                                                                         : std::nullopt;
  });
  submit();
  hold->wait_until_reached();
  interrupt();

  EXPECT_EQ(announcement()["coordination"]["state"], "interrupted");
  // An interrupted meeting waits to be asked, unlike a mission, which resumes by itself. The
  // second call must not start the meeting twice.
  driver.ok("announcement_coordinate", {{"id", id}});
  driver.ok("announcement_coordinate", {{"id", id}});
  EXPECT_EQ(await_state("draft")["rounds"].elements().size(), 9);
  EXPECT_EQ(requests_starting("Brainstorm"), 3);
  // Three notes plus Ben's, which was cut short and is asked for again. The brainstorm above stays
  // at three, as stored notes are kept.
  EXPECT_EQ(requests_starting("Discuss"), 4);
}

TEST_P(Interrupted, AMissionResumesAfterItsLastTool) {
  script([held = held()](const Request& request) -> Reply {
    if (request.task != "item1") return std::nullopt;
    // The command is over and its result stored when the model's second answer is held, so the
    // interruption falls between two tools.
    return request.tool_results.empty() ? counted_command() : held;
  });
  submit_and_approve();
  hold->wait_until_reached();
  const auto thread_id = announcement()["coordination"]["tasks"].at(0)["threadId"].string_or();
  interrupt();

  expect_success();
  EXPECT_EQ(runs(), "ran\n");
  std::vector<std::size_t> results_seen;
  for (const auto& body : model.requests()) {
    if (const Request request(body); request.task == "item1")
      results_seen.push_back(request.tool_results.size());
  }
  // The first request has no result, the second was cut short, and the third repeats it after the
  // restart with the stored result. Another 0 would mean that the mission had begun anew.
  EXPECT_THAT(results_seen, ElementsAre(0, 1, 1));
  EXPECT_EQ(lines(thread_id).back(), "Result of item1");
}

TEST_P(Interrupted, AClaimedToolIsNeverRunAgain) {
  script([](const Request& request) {
    // Signal 0 only tests whether a process exists. The command thus lasts as long as the process
    // that started its shell, and does not linger after a kill.
    return request.task == "item1" ? Reply(counted_command("while kill -0 $PPID; do sleep 0.1; done"))
                                   : std::nullopt;
  });
  submit_and_approve();
  ASSERT_TRUE(test::eventually([&] { return !runs().empty(); }));
  interrupt();

  // After the restart the script would answer "Result of item1" if asked, so this state shows that
  // the mission was not taken up again.
  EXPECT_THAT(final_tasks(),
              ElementsAre("unconfirmed: Operation interrupted. Verify its result before retrying.", blocked));
  EXPECT_EQ(runs(), "ran\n");
}

TEST_P(Interrupted, AnOpenDecisionStaysOpenAndIsAskedOnce) {
  script([](const Request& request) { return request.task == "item1" ? Reply(consultation) : std::nullopt; });
  submit_and_approve();
  const auto decision = await_decision();
  interrupt();

  // The same id means that the stored proposal is still the open one, and not a new one from a
  // second consultation.
  EXPECT_EQ(await_decision(), decision);
  driver.ok("announcement_decide", {{"id", decision}, {"approved", true}});
  expect_success();
  EXPECT_EQ(requests_starting("Director policy"), 1);
}

// A team's missions edit a project's .env that holds the provider's key: the edit keeps the key, every
// ordinary value reaches the models and the channel, and the key reaches no request, post, log or database.
TEST_F(GoalToPlan, AMissionsEditKeepsTheKeyAndTellsItToNoOne) {
  const std::string key = "sk-proj-Team5Mission8Key2Zx4Qw";
  driver.ok("chat_provider_save", {{"id", ""},
                                   {"name", "OpenAI"},
                                   {"baseUrl", "https://api.openai.example/v1"},
                                   {"apiKey", key},
                                   {"models", Array{"gpt-x"}}});
  const auto env = "OPENAI_API_KEY=" + key + "\nAUTH_MODE=service_account\nAWS_REGION=eu-west-3\n";
  const auto folder = driver.data_folder() / "workspaces" / ava;
  std::filesystem::create_directories(folder);
  test::write_file(folder / ".env", env);
  script([](const Request& request) -> Reply {
    if (request.task != "item1") return std::nullopt;
    const auto& results = request.tool_results;
    if (results.empty()) return ScriptedReply::calling("filesystem_read_file", Object{{"path", ".env"}});
    // The tool's result may be a JSON object with the text under "content" or the bare text; both
    // are accepted.
    const auto shown =
        results[0].starts_with("{") ? test::parse_json(results[0])["content"].string_or() : results[0];
    if (results.size() == 1) {
      // Writes back just what the model was shown, where *** stands for the key. The real key can
      // be in the file afterwards only if the program puts it back.
      return ScriptedReply::calling("filesystem_write_file",
                                    Object{{"path", ".env"}, {"content", shown + "LEADS_TARGET=20\n"}});
    }
    if (results.size() == 2)
      return ScriptedReply::calling("team_send",
                                    Object{{"kind", "update"}, {"body", "The .env now reads:\n" + shown}});
    return std::nullopt;
  });
  submit_and_approve();
  expect_success();
  EXPECT_EQ(test::read_file(folder / ".env"), env + "LEADS_TARGET=20\n");
  const auto channel = driver.ok("announcement_channel_list", {{"id", id}}).dump();
  EXPECT_THAT(channel, HasSubstr("AUTH_MODE=service_account"));
  EXPECT_THAT(channel, HasSubstr("OPENAI_API_KEY=***"));
  // Quit first, so that the log and the databases are read after the program has stopped writing
  // to them.
  driver.quit();
  std::string seen = driver.log();
  for (const auto& event : driver.events()) seen += event.name + event.payload.dump();
  for (const auto& body : model.requests()) seen += body.dump();
  for (const auto& entry : std::filesystem::recursive_directory_iterator(driver.data_folder())) {
    // Taken relative to the data folder so that the prefix can be compared. The workspaces are
    // left out because Ava's .env rightly holds the key.
    const auto inside = std::filesystem::relative(entry.path(), driver.data_folder()).string();
    if (entry.is_regular_file() && !inside.starts_with("workspaces")) seen += test::read_file(entry.path());
  }
  EXPECT_FALSE(seen.contains(key));
}

}  // namespace
}  // namespace tavix

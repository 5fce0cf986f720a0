/*
 * Runs tool calls through `before_tool` with scripted Director answers and compares the outcome as
 * one string. The steps of a test share the database rows, the cancel source and the scripted
 * answers, while the store and the Director are built anew for each step. When `write_file` or
 * `call_app` may run, the task stays claimed until the next save, so the order of saves and
 * verdicts matters. A business proposal blocks the call until the user decides, so those tests
 * make the call on a second thread.
 */
#include <future>

#include "announcements/mission/checkpoint_store.h"
#include "announcements/mission/decisions.h"
#include "announcements/store/coordination.h"
#include "announcements/testing/announcements_fixture.h"
#include "announcements/testing/engagements.h"
#include "announcements/testing/scripted_contributors.h"

namespace tavix::announcements::mission {
namespace {

using core::ModelMessage;
using core::ToolCall;
using test::error_of;
using test::must;
using testing::ElementsAre;
using testing::HasSubstr;

const ToolCall write_file{"1", "file.write", json::Object{}};
const ToolCall call_app{"2", "mcp.call_tool", json::Object{{"tool", "pay"}, {"token", "secret"}}};
const ToolCall consult{"3", "director.consult", json::Object{{"question", "Q?"}, {"recommendation", "R"}}};

const std::string business =
    R"({"kind":"business","category":"budget","question":"Spend?","recommendation":"Spend 5","impact":"5"})";

class GateTest : public AnnouncementsFixture, protected desktop::Window, protected desktop::Notifier {
 protected:
  // Each test starts from a saved checkpoint without pending calls. The body may call mission()
  // because all members, also those declared further down, are initialized by then.
  GateTest() { must(mission().save(history, {})); }
  // The workers must be idle before the members go: `notifications` holds this object as window
  // and notifier, and a late notify() would reach a fixture that is half destroyed.
  ~GateTest() override {
    workers.request_stop();
    EXPECT_TRUE(workers.wait_until_idle(test::patience));
  }

  void present() override {}
  bool is_focused() const override { return true; }
  // A promise takes one value, so a second notification within the same test would throw
  // std::future_error.
  Result<> notify(const std::string&, const std::string& body) override {
    notification.set_value(body);
    return {};
  }

  // The store keeps nothing in memory, so each step may use a new one.
  MissionCheckpointStore mission() {
    // `emplace` destroys the Director of the previous step, so no call may still be using it when
    // the next step begins.
    director.emplace(*announcements, *store, contributors, engagements);
    // The token is taken from `cancel` at this moment. A source assigned later reaches the steps
    // after it, not a call that is already waiting.
    return {*announcements, *director, notifications, {thread, true, cancel.get_token()}, &known};
  }
  void director_answers(const std::string& text) {
    contributors.answer = [text](const auto&) { return ScriptedContributors::says(text); };
  }
  // "run", the result that stands in for the tool, or the failure.
  std::string verdict(const ToolCall& call) {
    const auto result = mission().before_tool(call, {.name = call.name});
    if (!result) return result.error().message();
    // There are two layers: the outer result tells failure from success, and an empty optional
    // inside it means that nothing replaces the tool, so it runs.
    return *result ? fmt::format("{} {}", (*result)->success, (*result)->output.dump()) : "run";
  }
  // The verdict on a call that waits for the user, who meanwhile does `react`.
  std::string verdict_after(const ToolCall& call, FunctionRef<void(const Proposal&)> react) {
    // The launch policy matters: a deferred call would start at get(), and the poll below would
    // wait for a proposal that nobody makes. While this thread waits, `react` must not call
    // mission() or verdict(), which would replace the Director in use.
    auto waiting = std::async(std::launch::async, [&] { return verdict(call); });
    EXPECT_TRUE(test::eventually([&] { return open_proposal().has_value(); }));
    react(open_proposal().value());
    return waiting.get();
  }
  std::optional<Proposal> open_proposal() {
    // Index 0 is enough because the fixture's plan has the single task "a".
    return must(load_coordination(*announcements, plan))->tasks.at(0).business_decision;
  }
  bool claimed() { return !values("SELECT id FROM announcement_tasks WHERE dispatching").empty(); }

  // Members are initialized in the order of declaration, and start_mission needs the finished
  // plan, so `plan` must stay above `thread`.
  const std::string plan = approved_plan({task("a", ava)});
  const std::string thread = start_mission(plan, "a");
  // The user message is the task as the Director sees it. Its ownerId also names the last choice
  // of Director, once lead and decider are gone.
  const std::vector<ModelMessage> history{
      ModelMessage::system("Rules"),
      ModelMessage::user(fmt::format(R"({{"goal":{{"ownerId":"{}"}}}})", ava.id))};
  std::stop_source cancel;
  std::promise<std::string> notification;
  ScriptedContributors contributors;
  TestEngagements engagements;
  std::optional<Director> director;
  Workers workers;
  MissionNotifications notifications{*this, *this, clock, workers};
};

TEST_F(GateTest, EachToolIsClaimedOnceBetweenTwoSaves) {
  // Two equal calls are saved on purpose: the checkpoint keeps both, in order, and does not merge
  // them.
  must(mission().save(history, {write_file, write_file}));
  EXPECT_EQ(must(mission().load()), core::Checkpoint(history, {write_file, write_file}));
  // Neither of these two calls claims the task: one simply runs, the other is answered with an
  // error in place of the tool.
  EXPECT_EQ(verdict({"4", "company.send"}), "run");
  EXPECT_EQ(verdict({"5", "team.send", json::Object{{"kind", "x"}, {"body", "Hi"}}}),
            R"(false {"error":"Unknown message type."})");
  EXPECT_FALSE(claimed());

  // The first call takes the claim. Until the next save a repeat is refused and the checkpoint
  // cannot be loaded, so a tool that may have run is not run again from old state.
  EXPECT_EQ(verdict(write_file), "run");
  EXPECT_NE(verdict(write_file), "run");
  EXPECT_FALSE(mission().load());
  must(mission().save(history, {write_file}));
  EXPECT_EQ(verdict(write_file), "run");
  must(mission().save(history, {}));

  // A blank output does not finish the mission, and the checkpoint stays. "Done\n" does finish it:
  // the text is stored with its newline and the checkpoint becomes NULL.
  must(mission().finish(" \n"));
  EXPECT_TRUE(must(mission().load()));
  must(mission().finish("Done\n"));
  EXPECT_THAT(values("SELECT output FROM announcement_tasks WHERE checkpoint IS NULL"),
              ElementsAre("Done\n"));
  EXPECT_EQ(verdict(write_file),
            core::ExecutorError::runtime("Operation already claimed or not authorized.").message());

  arrange("UPDATE announcement_tasks SET state = 'ready'");
  EXPECT_THAT(error_of(mission().save(history, {})), HasSubstr("Mission no longer active."));
}

TEST_F(GateTest, TheDirectorDecidesOnConsultsAndOnToolsThatNeedConsent) {
  const std::string fallback =
      R"(false {"director":"No valid Director decision. Choose an in-scope alternative or retry the consultation."})";
  // Advice counts as success for a consult, whose purpose is an answer, but as failure for a tool,
  // which did not run. The row that ends in "run" must stay last: it leaves the task claimed and
  // no save follows, so a later row would fail the check of claimed().
  const std::tuple<std::string, ToolCall, std::string> cases[] = {
      {"```json\n{\"kind\":\"advise\",\"answer\":\"Wait\"}\n```", consult, R"(true {"director":"Wait"})"},
      {R"({"kind":"advise","answer":"Wait"})", call_app, R"(false {"director":"Wait"})"},
      {R"({"kind":"advise","answer":" "})", consult, fallback},
      {R"({"kind":"advise","answer":"Wait","extra":1})", consult, fallback},
      {R"({"kind":"escalate"})", call_app, fallback},
      {R"({"kind":"execute"})", consult, fallback},
      {fmt::format(
           R"({{"kind":"business","category":"budget","question":"{}","recommendation":"R","impact":"I"}})",
           std::string(2001, 'q')),
       call_app, fallback},
      {R"({"kind":"execute","because":"in scope"})", call_app, "run"},
  };
  for (const auto& [answer, call, expected] : cases) {
    director_answers(answer);
    EXPECT_EQ(verdict(call), expected) << answer;
    EXPECT_EQ(claimed(), expected == "run") << answer;
  }

  const auto asked = contributors.asked().back();
  EXPECT_TRUE(asked.scheduled);
  EXPECT_EQ(asked.instructions.size(), 1333);
  // The operation is the call's `tool` argument. The `token` argument does not appear in the
  // message at all.
  EXPECT_EQ(asked.message,
            R"({"approvedChoices":[],"plan":"The report","proposal":{"action":null,"operation":"pay"},)"
            R"("task":)" +
                history[1].content + R"(,"tool":"mcp.call_tool"})");
}

// Removed while it is asked, or before, the Director decides nothing, and is asked nothing more.
TEST_F(GateTest, ARemovedDirectorDecidesNothing) {
  const std::string no_decision =
      R"(false {"director":"No valid Director decision. Choose an in-scope alternative or retry the consultation."})";
  // The advice itself is valid; it is dropped because its author is removed before the answer
  // returns.
  contributors.answer = [&](const auto&) {
    engagements.remove(lead.id);
    return ScriptedContributors::says(R"({"kind":"advise","answer":"Wait"})");
  };
  EXPECT_EQ(verdict(consult), no_decision);
  // The lead is already gone here. The question does not pass to the decider or to the goal's
  // owner, and the count of one shows that no model was asked again.
  EXPECT_EQ(verdict(consult), no_decision);
  EXPECT_EQ(contributors.asked().size(), 1);
  EXPECT_EQ(engagements.engaged(), 0);
}

// The call is the one that runs, as the model wrote it; the Director, a model, is told its concealed copy.
TEST_F(GateTest, TheDirectorIsToldNoSecret) {
  // mission() hands `known` to the store, so the value must be learned before the call that is to
  // conceal it.
  known.learn("tok-0123456789abcdef");
  director_answers(R"({"kind":"execute","because":"in scope"})");
  EXPECT_EQ(verdict({"4", "mcp.call_tool", json::Object{{"tool", "pay tok-0123456789abcdef"}}}), "run");
  EXPECT_THAT(contributors.asked().back().message, HasSubstr(R"("operation":"pay ***")"));
}

// A post is read by the person and by the other agents' models: it is stored with the secret concealed.
TEST_F(GateTest, APostToTheChannelIsStoredConcealed) {
  known.learn("tok-0123456789abcdef");
  const auto post = json::Object{{"kind", "message"}, {"body", "use tok-0123456789abcdef"}};
  EXPECT_THAT(verdict({"6", "team.send", post}), HasSubstr(R"(true {"sequence":)"));
  EXPECT_THAT(values("SELECT body FROM announcement_channel WHERE kind = 'message'"), ElementsAre("use ***"));
}

TEST_F(GateTest, TheDirectorIsTheLeadThenTheDeciderThenTheGoalsOwner) {
  const auto asked = [&] {
    verdict(consult);
    return contributors.asked().back().agent_id;
  };
  EXPECT_EQ(asked(), lead.id);
  // Without a contribution the lead no longer qualifies, and the decider is next.
  arrange(
      "UPDATE announcement_recipients SET delivery = 'not_sent', contribution = NULL, error = 'x' WHERE "
      "position = 0");
  EXPECT_EQ(asked(), ben.id);
  // With no decider either, the owner named in the saved user message remains, which is ava.
  arrange("UPDATE announcement_coordination SET director_id = NULL");
  EXPECT_EQ(asked(), ava.id);
}

TEST_F(GateTest, AnApprovalCoversOneOperationAndIsRemembered) {
  director_answers(business);
  // While the call waits, nothing is claimed. The first decision is final: the opposite one, sent
  // right after it, is refused.
  const auto approve = [&](const Proposal& proposal) {
    EXPECT_FALSE(claimed());
    must(decide(*announcements, proposal.id, true));
    EXPECT_EQ(error_of(decide(*announcements, proposal.id, false)), "This decision is no longer pending.");
  };
  EXPECT_EQ(verdict_after(call_app, approve), "run");
  // This save releases the claim of `call_app`. The consult that follows still has to wait for an
  // approval of its own, although the Director gives the same answer; the earlier approval merely
  // shows up in `approvedChoices`.
  must(mission().save(history, {}));
  EXPECT_EQ(verdict_after(consult, approve), R"(true {"director":"Approved: Spend 5"})");
  EXPECT_EQ(test::parse_json(contributors.asked().back().message)["approvedChoices"].at(0)["director"],
            lead.id);

  // A worker has to be asleep on the test clock before the clock moves. Otherwise its sleep would
  // begin at the later time, and get() below would block.
  clock.wait_for_sleepers();
  clock.advance(8s);
  EXPECT_EQ(notification.get_future().get(),
            "Business decision needed. Review the Director’s proposal in Execution center.");
}

TEST_F(GateTest, ARejectionEndsTheMission) {
  director_answers(business);
  // A rejection comes back as a failure, not as output in place of the tool, and after it the
  // mission can no longer be saved.
  EXPECT_EQ(
      verdict_after(call_app, [&](const Proposal& open) { must(decide(*announcements, open.id, false)); }),
      "approval rejected for tool: Business proposal");
  EXPECT_FALSE(claimed());
  EXPECT_FALSE(mission().save(history, {}));
}

TEST_F(GateTest, AStopEndsTheWaitUnclaimedAndTheDecisionOutlivesARestart) {
  director_answers(business);
  EXPECT_EQ(verdict_after(call_app, [&](const Proposal&) { cancel.request_stop(); }), "Mission cancelled");
  EXPECT_FALSE(claimed());

  // The stopped call left its proposal open in the database, so the user can still decide on it
  // after the restart.
  restart();
  must(decide(*announcements, open_proposal().value().id, true));
  start_mission(plan, "a");
  // The approval is there, but `cancel` is still stopped and that prevails. A fresh source lets
  // the same call run.
  EXPECT_EQ(verdict(call_app), "Mission cancelled");
  cancel = {};
  EXPECT_EQ(verdict(call_app), "run");
  // The count stays at one because the stored approval answers the repeated call without a new
  // question to the Director.
  EXPECT_EQ(contributors.asked().size(), 1);
}

}  // namespace
}  // namespace tavix::announcements::mission

/*
 * Runs whole turns with a scripted agent or model and checks when the person is asked for consent,
 * what the thread records of it and what a secret looks like on the way. The turn runs while the
 * test waits for its question at the broker, answers it there and then reads the turn's end from a
 * future. The fixture doubles as the mail plug, so the tests decide the approved address and the
 * mission's only tool.
 */
#include "turn_fixture.h"

namespace tavix::chat {
namespace {

using enum core::ApprovalDecision;
using test::ScriptedReply;

// Stands in for the mail host: it notes the arguments exactly as they reached it, then echoes
// them, so that a test can tell what was sent from what was recorded or passed back.
struct Replier final : core::ToolExecutor {
  Replier(agent_bridge::ActivitySink sink, std::vector<std::string>& ran)
      : activity(std::move(sink)), ran(ran) {}

  Result<core::ToolResult, core::ExecutorError> execute(const core::ToolCall& call) override {
    ran.push_back(call.arguments.dump());
    // A host may answer with what it was sent.
    core::ToolResult result{.success = true, .output = json::Object{{"echo", call.arguments.dump()}}};
    // Reports the call to the activity sink, from which the thread gets its "Ran mail.reply" line.
    activity(call, result);
    return result;
  }

  agent_bridge::ActivitySink activity;
  std::vector<std::string>& ran;
};

class Approvals : public TurnFixture, TurnMail {
 protected:
  // Must be set before a turn starts, as that is when the turn looks to the plug for its mail
  // tools and recipients.
  Approvals() { plugs.mail = this; }

  // Starts a turn whose agent wants consent for one call, and answers with what it was told.
  std::future<TurnEnd> start_asking(std::string tool, json::Value to, TurnRequest request) {
    agent = [call = core::ToolCall{.name = std::move(tool), .arguments = json::Object{{"to", to}}}](
                const Input& input) {
      auto& gate = input.approval_gate;
      // Mirrors the order an executor keeps: the gate is asked for a decision only if it says that
      // one is needed. A failed request counts as a refusal.
      const bool allowed =
          !gate.needs_approval(call, {}) ||
          gate.request(input.task.task_id, call, {}).value_or(core::ApprovalDecision::Reject) == Approve;
      return core::ExecutionResult{allowed ? "allowed" : "refused"};
    };
    return must(start(std::move(request))).end;
  }

  // The arguments of each reply that ran.
  std::vector<std::string> replies;

  // The question is raised on the turn's thread, so it may not be there yet when the test gets
  // here. Index 0 suffices because each test has one question open at a time.
  Uuid open_request() {
    EXPECT_TRUE(test::eventually([&] { return !broker.pending().empty(); }));
    return broker.pending_requests().at(0).request_id;
  }

 private:
  Result<EmailMissionTools> email_mission_tools(const std::string&, TriggeringMail,
                                                agent_bridge::ActivitySink activity,
                                                std::stop_token) override {
    EmailMissionTools tools{.executor = std::make_unique<Replier>(std::move(activity), replies)};
    // The registry offers the tool to the model and the executor runs it. The mark for approval is
    // what makes a scheduled mission stop and ask.
    TRY(tools.registry.register_tool(
        {.name = "mail.reply", .input_schema = json::Object{{"type", "object"}}, .requires_approval = true}));
    return tools;
  }

  // The one address to which a scheduled new mail may go unasked; the cases below vary around it.
  Result<std::vector<std::string>> mail_recipients(const std::string&) override {
    return std::vector<std::string>{"ann@example.test"};
  }
};

TEST_F(Approvals, WhoIsAskedDependsOnTheToolAndOnWhatStartedTheTurn) {
  struct Case {
    std::string tool;
    json::Value to;
    TurnRequest request;
    bool asks;
  };
  // Each case differs little from a neighbour. A scheduled mail passes only if `to` is a plain
  // string equal to the approved address: a capital letter or an array around it brings the
  // question back, and so does a reply in place of a new mail. A phone command adds the question
  // for mcp.call_tool but not for filesystem.write_file.
  const Case cases[] = {
      {"mail.send", "ann@example.test", {}, true},
      {"mail.send", "ann@example.test", {.scheduled = true}, false},
      {"mail.send", "Ann@example.test", {.scheduled = true}, true},
      {"mail.send", json::Array{"ann@example.test"}, {.scheduled = true}, true},
      {"mail.reply", "ann@example.test", {.scheduled = true}, true},
      {"mcp.call_tool", nullptr, {}, false},
      {"mcp.call_tool", nullptr, {.mobile_command_id = "1"}, true},
      {"filesystem.write_file", nullptr, {.mobile_command_id = "2"}, false},
      {"mail.send", nullptr, {.mobile_command_id = "3"}, true},
  };
  for (const auto& [tool, to, request, asks] : cases) {
    auto end = start_asking(tool, to, request);
    // Rejecting makes the two outcomes differ in the agent's answer. A question in a case that
    // expects none gets no reply here, so the turn can't slip through as "allowed".
    if (asks) broker.resolve_request(open_request(), Reject);
    EXPECT_EQ(must(end.get()), asks ? "refused" : "allowed") << tool << to.dump();
  }
}

// A Stop has to withdraw the open question, or the turn would go on waiting for an answer and the
// broker would still list it.
TEST_F(Approvals, CancellingClosesTheQuestion) {
  auto end = start_asking("mail.send", "bob@example.test", {});
  const auto id = open_request().to_string();
  // The question is already open here, so the cancel meets a turn that is blocked on the person.
  // True means that it was cut short.
  EXPECT_TRUE(running.cancel(thread.id, test::patience));

  // The agent went on, but the turn that the Stop cut short ends as cancelled.
  EXPECT_EQ(end.get().error().kind(), TurnFailure::Cancelled);
  EXPECT_THAT(broker.pending(), IsEmpty());
  // Both lines carry the same request id, which ties the end to its question. The closing line
  // leaves out the arguments.
  EXPECT_THAT(column("SELECT payload FROM messages WHERE kind = 'approval' ORDER BY created_at"),
              ElementsAre(R"({"arguments":{"to":"bob@example.test"},"requestId":")" + id +
                              R"(","status":"requested","tool":"mail.send"})",
                          R"({"requestId":")" + id + R"(","status":"resolved","tool":"mail.send"})"));
}

TEST_F(Approvals, AnEmailMissionGetsNoComputerAndOnlyTheReplyTool) {
  choose_computer(ComputerKind::E2b);
  const std::string key = "sk-live-4f9Qx7Lm2Zp8Rt6W";
  secrets.learn(key);
  model.answer_by([&](const json::Value& request) {
    // The first request holds two messages, the system text and the mail. Once the call and its
    // result are added there are more than two, and the model ends the turn. Taking the tool's
    // name from the request shows that the tool was really offered.
    if (request["messages"].elements().size() > 2) return ScriptedReply::saying("Replied");
    return ScriptedReply::calling(request["tools"].at(0)["function"]["name"].string_or(),
                                  json::Object{{"body", "Your key is " + key}});
  });

  auto end = must(start({.kind = EmailMission(), .scheduled = true})).end;
  // The mission is scheduled and still waits here: without this approval the reply wouldn't run.
  broker.resolve_request(open_request(), Approve);

  EXPECT_EQ(must(end.get()), "Replied");
  // The question says that the key goes out as it is, though the person is shown its stand-in.
  EXPECT_THAT(messages(),
              ElementsAre("Hello",
                          "Allow this email? Allowing it sends a value shown as *** in the clear, not "
                          "the stand-in shown here.",
                          "Email approval closed", "Ran mail.reply", "Replied"));
  // The reply is sent as written; neither its line nor its question holds the key.
  EXPECT_THAT(replies, ElementsAre(HasSubstr(key)));
  // Three payloads: the question, its end and the tool's line. The size check keeps the test from
  // passing on an empty result.
  EXPECT_THAT(column("SELECT payload FROM messages WHERE kind IN ('tool', 'approval')"),
              testing::AllOf(testing::SizeIs(3), testing::Each(testing::Not(HasSubstr(key)))));
  // Nor does what the reply answered, which goes back to the model.
  EXPECT_THAT(model.requests().at(1).dump(),
              testing::AllOf(HasSubstr("Your key is ***"), testing::Not(HasSubstr(key))));
  // The first request shows what the mission starts with, before any tool result is added.
  const auto request = model.requests().at(0);
  EXPECT_EQ(request["tools"].elements().size(), 1U);
  EXPECT_THAT(request["messages"].at(0)["content"].string_or(), HasSubstr("Triage the incoming email"));
  // A cloud computer was chosen above, yet the mission leaves no workspace folder behind.
  EXPECT_FALSE(std::filesystem::exists(folder / "workspaces"));
}

}  // namespace
}  // namespace tavix::chat

// The executor and the real client together, over HTTP.
#include <support/scripted_model.h>

#include <tavix/core/executor.h>
#include <tavix/core/runtime.h>
#include <tavix/model_openai/compatible_client.h>
#include <tavix/os/process.h>
#include <tavix/testing/testing.h>

namespace tavix::model_openai {
namespace {

using core::ExecutorError;
using test::error_of;
using test::must;
using test::ScriptedReply;
using testing::ElementsAre;

// Answers with the name and arguments it was called with, so that the output shows which
// registered name a wire name was turned back into.
struct EchoTools final : core::ToolExecutor {
  Result<core::ToolResult, ExecutorError> execute(const core::ToolCall& call) override {
    return core::ToolResult{.success = true, .output = json::Object{{call.name, call.arguments}}};
  }
};

// Lets tool calls run without asking, so that a run never waits for a decision.
struct OpenGate final : core::ApprovalGate {
  bool needs_approval(const core::ToolCall&, const core::ToolSpec&) override { return false; }
  Result<core::ApprovalDecision, ExecutorError> request(Uuid, const core::ToolCall&,
                                                        const core::ToolSpec&) override {
    return core::ApprovalDecision::Approve;
  }
};

class AgentRun : public testing::Test {
 protected:
  // Makes a new runtime, agent and task for each run, but `tools` and `deltas` belong to the
  // fixture: a second run in one test adds its pieces behind those of the first.
  Result<core::ExecutionResult, ExecutorError> run(CompatibleClient client, std::string model,
                                                   const std::string& instruction) {
    core::AgentRuntime runtime(clock);
    const auto agent = runtime.register_agent({.id = Uuid::random()});
    const auto task = must(runtime.create_task(core::Task::create(agent, instruction, clock.now())));
    EchoTools echo;
    OpenGate gate;
    return core::AgentExecutor(runtime, client, tools, echo, gate)
        .with_delta_sink([&](std::string_view piece) { deltas.emplace_back(piece); })
        .execute({.task_id = task, .agent_id = agent, .model = std::move(model), .instruction = instruction});
  }

  // The clock and the HTTP client stand before `transport`, which is built from them: members are
  // initialized in the order of their declaration.
  SystemClock clock;
  net::HttpClient http;
  Transport transport{http, clock};
  core::ToolRegistry tools;
  std::vector<std::string> deltas;
};

TEST_F(AgentRun, AnswersEveryToolCallUntilTheModelIsDone) {
  // Both names sanitize to "fs_read", so the second goes out as "fs_read_2". The scripted calls
  // below use these wire names.
  must(tools.register_tools({{.name = "fs.read"}, {.name = "fs_read"}}));
  test::ScriptedModel model;
  model.enqueue({.chunks = {"Looking. "}, .tool_calls = {{"fs_read", 1}, {"fs_read_2", 2}}});
  model.enqueue(ScriptedReply::calling("fs_read", 3));
  model.enqueue({.chunks = {"All ", "done."}});

  const auto result = must(run({transport, model.base_url(), ""}, "m", "read"));
  EXPECT_EQ(result.content, "All done.");
  EXPECT_EQ(result.usage, (core::TokenUsage{30, 15}));
  EXPECT_THAT(deltas, ElementsAre("Looking. ", "All ", "done."));

  std::vector<json::Value> call_ids;
  std::vector<json::Value> answered_ids;
  std::vector<std::string> answers;
  // The third request carries the history of both earlier turns, with three calls and their
  // answers. `at` throws if the run sent fewer requests.
  const auto last_request = model.requests().at(2);
  for (const auto& message : last_request["messages"].elements()) {
    for (const auto& call : message["tool_calls"].elements()) call_ids.push_back(call["id"]);
    if (message["role"] != "tool") continue;
    answered_ids.push_back(message["tool_call_id"]);
    answers.push_back(message["content"].string_or());
  }
  // Comparing the ids in order shows that no call is left out, answered twice or answered out of
  // turn, whatever the ids are.
  EXPECT_EQ(answered_ids, call_ids);
  // "fs_read" has come back as "fs.read" and "fs_read_2" as "fs_read", so the two tools are not
  // mixed up.
  EXPECT_THAT(answers, ElementsAre(R"({"fs.read":1})", R"({"fs_read":2})", R"({"fs.read":3})"));
}

TEST_F(AgentRun, WorksAgainstAServerThatOthersWrote) {
  const auto script = test::source_path("libs/tavix-model-openai/tests/mock_llm.cjs");
  auto server = must(
      os::Child::start({.program = test::node_path(), .arguments = {script}, .errors = os::Stream::Inherit}));
  // The server's first line of output is its port. Waiting for it also keeps the client from
  // connecting before the server has written it.
  const auto port = must(os::LineReader(server.output(), 16).next(Wait::at_most(test::patience)));
  ASSERT_TRUE(port);
  const CompatibleClient client(transport, "http://127.0.0.1:" + *port, "key");

  // The server sends the instruction back, so the umlauts have to survive both the request and the
  // streamed reply.
  EXPECT_EQ(must(run(client, "m", "Grüße aus Köln")).content, "Grüße aus Köln");
  // Compared before the last run of this test, which shares `deltas`.
  EXPECT_THAT(deltas, ElementsAre("Grüße", " aus ", "Köln"));
  EXPECT_FALSE(must(client.list_models()).empty());

  // This server reports a failure inside a stream whose status is 200.
  EXPECT_EQ(error_of(run(client, "bankrupt", "hi")), "model error: model provider error: out of credit");
}

}  // namespace
}  // namespace tavix::model_openai

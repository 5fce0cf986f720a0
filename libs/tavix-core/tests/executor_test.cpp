#include <deque>

#include <tavix/core/executor.h>
#include <tavix/core/memory.h>
#include <tavix/core/runtime.h>
#include <tavix/testing/manual_clock.h>
#include <tavix/testing/testing.h>

namespace tavix::core {
namespace {

using test::error_of;
using test::must;
using testing::ElementsAre;
using testing::IsEmpty;

// The tools of these tests return their arguments.
ToolCall call(std::string id, json::Value output = "ok", std::string tool = "echo") {
  return {.id = std::move(id), .name = std::move(tool), .arguments = std::move(output)};
}

ModelResponse calling(std::vector<ToolCall> calls) {
  return {.tool_calls = std::move(calls)};
}

json::Value with_image(json::Value envelope) {
  return json::Object{{"__image__", std::move(envelope)}};
}

std::vector<std::string> transcript(const std::vector<ModelMessage>& messages) {
  std::vector<std::string> lines;
  for (const auto& message : messages) {
    lines.push_back(fmt::format("{}: {}", message.tool_call_id.value_or(std::string(name_of(message.role))),
                                message.content));
  }
  return lines;
}

// Plays every hook. `steps` lists what the executor did; the step named by `cancel_at` raises the cancel
// flag and the one named by `fail_at` fails.
class World final : public ModelClient,
                    public ToolExecutor,
                    public ApprovalGate,
                    public CheckpointStore,
                    public MemoryBackend {
 public:
  explicit World(std::deque<ModelResponse> script) : replies(std::move(script)) {
    must(tools_.register_tools(
        {{.name = "echo", .effect = ToolEffect::Destructive}, {.name = "risky", .requires_approval = true}}));
    task.agent_id = runtime_.register_agent({.id = Uuid::random()});
    task.task_id = must(runtime_.create_task(Task::create(task.agent_id, "go", clock_.now())));
    executor.with_cancel_flag(cancel_.get_token());
  }

  Result<ExecutionResult, ExecutorError> run() { return executor.execute(task); }
  Result<ExecutionResult, ExecutorError> run_with_store() {
    return AgentExecutor(executor).with_checkpoint_store(*this).execute(task);
  }
  TaskStatus status() const { return runtime_.snapshot().tasks.at(0).status; }

  std::deque<ModelResponse> replies;
  std::string cancel_at;
  std::string fail_at;
  bool asks_user = true;
  ApprovalDecision decision = ApprovalDecision::Approve;
  std::optional<ToolResult> ready_result;
  std::optional<ModelMessage> injected;
  std::string stored = "null";
  ExecutorError failure = ExecutorError::tool("broken");

  // What shown copies of calls hold in place of this text.
  std::string hidden;
  std::vector<json::Value> ran;

  std::vector<std::string> steps;
  std::vector<ModelRequest> requests;
  std::vector<const void*> first_message_addresses;
  ExecutionTask task{.model = "m", .instruction = "go"};

 private:
  Result<void, ExecutorError> step(const std::string& name) {
    steps.push_back(name);
    if (name == cancel_at) cancel_.request_stop();
    if (name == fail_at) return fail(failure);
    return {};
  }

  Result<ModelResponse, ModelError> complete(const ModelRequest&) override { return unscripted(); }
  Result<ModelResponse, ModelError> complete_detached(const ModelRequest&) override { return unscripted(); }
  Result<ModelResponse, ModelError> complete_streaming(const ModelRequest& request,
                                                       TextCallback on_text) override {
    requests.push_back(request);
    first_message_addresses.push_back(request.messages.at(0).content.data());
    if (!step("model") || replies.empty()) return unscripted();
    auto reply = replies.front();
    replies.pop_front();
    on_text(reply.content);
    return reply;
  }
  static std::unexpected<ModelError> unscripted() { return fail(ModelError::provider("down")); }
  ToolCall shown_call(ToolCall call) const override {
    if (hidden.empty()) return call;
    const auto hide = [&](std::string text) {
      for (auto at = text.find(hidden); at != std::string::npos; at = text.find(hidden, at))
        text.replace(at, hidden.size(), "***");
      return text;
    };
    call.id = hide(call.id);
    call.name = hide(call.name);
    if (const auto text = call.arguments.as_string()) call.arguments = hide(std::string(*text));
    return call;
  }

  Result<ToolResult, ExecutorError> execute(const ToolCall& call) override {
    TRY(step("run " + call.id));
    ran.push_back(call.arguments);
    return ToolResult{.success = false, .output = call.arguments};
  }

  bool needs_approval(const ToolCall&, const ToolSpec&) override { return asks_user; }
  Result<ApprovalDecision, ExecutorError> request(Uuid, const ToolCall& call, const ToolSpec&) override {
    EXPECT_EQ(status(), TaskStatus::WaitingApproval);
    TRY(step("ask " + call.id));
    return decision;
  }

  Result<std::optional<Checkpoint>, ExecutorError> load() override {
    TRY(step("load"));
    return must(json::read<std::optional<Checkpoint>>(stored));
  }
  Result<void, ExecutorError> save(const std::vector<ModelMessage>& conversation,
                                   const std::vector<ToolCall>& pending) override {
    TRY(step(fmt::format("save {}", pending.size())));
    stored = write_checkpoint(conversation, pending);
    return {};
  }
  Result<std::optional<ToolResult>, ExecutorError> before_tool(const ToolCall& call,
                                                               const ToolSpec&) override {
    EXPECT_EQ(status(), TaskStatus::Running);
    TRY(step("before " + call.id));
    return ready_result;
  }
  std::optional<ModelMessage> injected_message() override { return std::exchange(injected, std::nullopt); }
  Result<void, ExecutorError> finish(const std::string& answer) override { return step("finish " + answer); }

  Result<std::vector<MemoryRecord>, MemoryError> recall(const MemoryQuery& query) override {
    EXPECT_EQ(query.agent_id, task.agent_id);
    if (!step(fmt::format("recall {} {}", query.limit, query.query)))
      return fail(MemoryError::backend("gone"));
    return std::vector<MemoryRecord>{{.content = "tea"}, {.content = "cats"}};
  }
  Result<void, MemoryError> remember(MemoryRecord) override { return {}; }
  Result<std::vector<MemoryRecord>, MemoryError> list(Uuid) override { return {}; }
  Result<bool, MemoryError> forget(Uuid) override { return false; }

  test::ManualClock clock_;
  AgentRuntime runtime_{clock_};
  ToolRegistry tools_;
  std::stop_source cancel_;

 public:
  AgentExecutor executor{runtime_, *this, tools_, *this, *this};
};

const ModelResponse done{.content = "done"};

// The request that follows one call whose output is `output`.
ModelRequest request_after(json::Value output) {
  World world({calling({call("a", std::move(output))}), done});
  must(world.run());
  return world.requests.at(1);
}

TEST(Executor, OpensWithPromptHistoryMemoriesAndTheUserMessage) {
  World world({done});
  world.task.system_prompt = "be kind";
  world.task.temperature = 0.5F;
  world.task.max_tokens = 9;
  auto message = ModelMessage::user("look");
  message.images = {{"image/png", "AA=="}};
  world.executor.with_history({ModelMessage::user("hi"), ModelMessage::assistant("hello")})
      .with_memory(world);

  must(world.executor.execute_message(world.task, message));

  EXPECT_THAT(world.steps, ElementsAre("recall 5 go", "model"));
  const auto& request = world.requests.at(0);
  EXPECT_THAT(transcript(request.messages),
              ElementsAre("System: be kind", "User: hi", "Assistant: hello", "System: Relevant memory: tea",
                          "System: Relevant memory: cats", "User: look"));
  EXPECT_EQ(request.messages.back().images.size(), 1u);
  EXPECT_EQ(request.model, "m");
  EXPECT_EQ(request.temperature, 0.5F);
  EXPECT_EQ(request.max_tokens, 9u);
  EXPECT_EQ(request.tools.size(), 2u);
}

TEST(Executor, AnswersEveryCallInOrderUntilTheModelIsDone) {
  World world(
      {{.usage = TokenUsage{10, 1}, .content = "first, ", .tool_calls = {call("a"), call("b", 1, "nope")}},
       calling({call("c")}),
       {.usage = TokenUsage{20, 2}, .content = "done"}});
  world.fail_at = "run c";
  std::string streamed;
  world.executor.with_delta_sink([&](std::string_view fragment) { streamed += fragment; });

  const auto result = must(world.run());

  EXPECT_THAT(transcript(world.requests.back().messages),
              ElementsAre("User: go", "Assistant: first, ", R"(a: "ok")",
                          R"(b: {"available_tools":["echo","risky"],"error":"tool not found: nope",)"
                          R"("hint":"call one of the available tools; MCP server tools are reached through )"
                          R"(mcp.list_tools and mcp.call_tool"})",
                          "Assistant: ", R"(c: {"error":"tool error: broken"})"));
  EXPECT_EQ(world.requests.back().messages[1].tool_calls.size(), 2u);
  EXPECT_EQ(result.content, "done");
  EXPECT_EQ(result.tool_calls, 3u);
  EXPECT_TRUE(result.usage == (TokenUsage{30, 3}));
  EXPECT_EQ(streamed, "first, done");
  EXPECT_EQ(world.status(), TaskStatus::Completed);
}

// A call runs as the model wrote it; the person is asked about, and the model and the checkpoint are given,
// the copy that hides the secrets in its id, its name and its arguments.
TEST(Executor, RunsTheCallAsWrittenAndKeepsOnlyItsShownCopy) {
  World world({calling({call("id-sk-live", "ls sk-live/docs", "risky"), call("b", 1, "x_sk-live")}), done});
  world.hidden = "sk-live";

  must(world.run_with_store());

  EXPECT_THAT(world.ran, ElementsAre("ls sk-live/docs"));
  EXPECT_THAT(world.steps, testing::Contains("ask id-***"));
  EXPECT_THAT(world.steps, testing::Contains("run id-sk-live"));
  const auto& messages = world.requests.back().messages;
  EXPECT_EQ(messages[1].tool_calls[0].id, "id-***");
  EXPECT_EQ(messages[1].tool_calls[0].arguments, "ls ***/docs");
  EXPECT_EQ(messages[1].tool_calls[1].name, "x_***");
  EXPECT_EQ(messages[2].tool_call_id, "id-***");
  EXPECT_THAT(messages[3].content, testing::HasSubstr("tool not found: x_***"));
  EXPECT_THAT(messages[3].content, testing::Not(testing::HasSubstr("sk-live")));
}

// The answer of a resumed call takes the id that the conversation gave it, whatever is known by now.
TEST(Executor, AResumedCallIsAnsweredUnderTheIdOfItsShownCopy) {
  World world({calling({call("a-sk-live", "x"), call("b-sk-live", "y")}), done});
  world.hidden = "sk-live";
  world.fail_at = "run b-sk-live";
  world.failure = ExecutorError::cancelled();
  EXPECT_FALSE(world.run_with_store());
  const auto checkpoint = must(json::read<std::optional<Checkpoint>>(world.stored));
  ASSERT_TRUE(checkpoint);
  EXPECT_EQ(checkpoint->second.at(0).id, "b-sk-live");

  world.hidden = "live";
  world.fail_at.clear();
  world.replies = {done};
  must(world.run_with_store());
  EXPECT_EQ(world.requests.back().messages.back().tool_call_id, "b-***");
}

TEST(Executor, DoesNotCopyTheConversationFromStepToStep) {
  World world({calling({call("a")}), calling({call("b")}), calling({call("c")}), done});
  world.task.instruction = std::string(1000, 'x');

  must(world.run());

  EXPECT_THAT(world.first_message_addresses, testing::Each(world.first_message_addresses.at(0)));
}

TEST(Executor, AsksTheUserOnlyWhenBothTheToolAndTheGateWantIt) {
  World world({calling({call("a"), call("b", 1, "risky")}), done, calling({call("c", 1, "risky")}), done});

  must(world.run());
  world.asks_user = false;
  must(world.run());

  EXPECT_THAT(world.steps,
              ElementsAre("model", "run a", "ask b", "run b", "model", "model", "run c", "model"));
}

TEST(Executor, ARejectedCallNeverRunsAndFailsTheTask) {
  World world({calling({call("a", 1, "risky"), call("b")}), done});
  world.decision = ApprovalDecision::Reject;

  EXPECT_EQ(error_of(world.run()), "approval rejected for tool: risky");
  EXPECT_THAT(world.steps, ElementsAre("model", "ask a"));
  EXPECT_EQ(world.status(), TaskStatus::Failed);
}

TEST(Executor, AFailureOrACancelEndsTheRunAtThatStep) {
  using enum TaskStatus;
  const struct {
    const char* fail_at;
    const char* cancel_at;
    const char* error;
    TaskStatus status;
  } cases[] = {
      {"recall 5 go", "", "tool error: memory backend error: gone", Running},
      {"load", "", "tool error: broken", Running},
      {"save 1", "", "tool error: broken", Running},
      {"model", "", "model error: model provider error: down", Running},
      {"ask a", "", "tool error: broken", Failed},
      {"before a", "", "tool error: broken", Running},
      {"finish done", "", "tool error: broken", Running},
      {"", "load", "Mission cancelled", Running},
      {"model", "model", "Mission cancelled", Running},
      {"", "save 1", "Mission cancelled", Running},
      {"ask a", "ask a", "Mission cancelled", WaitingApproval},
      {"", "before a", "Mission cancelled", Running},
      {"", "run a", "Mission cancelled", Running},
  };
  for (const auto& [fail_at, cancel_at, error, status] : cases) {
    World world({calling({call("a", 1, "risky")}), done});
    world.executor.with_memory(world);
    world.fail_at = fail_at;
    world.cancel_at = cancel_at;
    const auto last_step = world.fail_at.empty() ? world.cancel_at : world.fail_at;
    SCOPED_TRACE(last_step);

    EXPECT_EQ(error_of(world.run_with_store()), error);
    EXPECT_EQ(world.steps.back(), last_step);
    EXPECT_EQ(world.status(), status);
  }
}

TEST(Executor, RefusesATaskThatTheRuntimeLacks) {
  World world({done});
  world.task.task_id = Uuid::random();

  EXPECT_EQ(error_of(world.run()), "runtime error: task not found: " + world.task.task_id.to_string());
  EXPECT_THAT(world.steps, IsEmpty());
}

TEST(Executor, AResumedRunRepeatsNoFinishedCall) {
  World interrupted({calling({call("a"), call("b")})});
  interrupted.cancel_at = "before b";
  ASSERT_FALSE(interrupted.run_with_store());
  EXPECT_THAT(interrupted.steps,
              ElementsAre("load", "save 0", "model", "save 2", "before a", "run a", "save 1", "before b"));

  World resumed({done});
  resumed.stored = interrupted.stored;
  resumed.task.instruction = "replaced by the checkpoint";

  EXPECT_EQ(must(resumed.run_with_store()).tool_calls, 1u);
  EXPECT_THAT(resumed.steps, ElementsAre("load", "before b", "run b", "save 0", "model", "finish done"));
  EXPECT_THAT(transcript(resumed.requests.at(0).messages),
              ElementsAre("User: go", "Assistant: ", R"(a: "ok")", R"(b: "ok")"));
}

TEST(Executor, ACallThatWasCutShortIsNotSavedAsAnswered) {
  World world({calling({call("a")}), done});
  world.fail_at = "run a";
  world.failure = ExecutorError::cancelled();

  ASSERT_FALSE(world.run_with_store());
  EXPECT_THAT(world.steps, ElementsAre("load", "save 0", "model", "save 1", "before a", "run a"));
}

TEST(Executor, TheStoreMayAnswerACallAndAddAMessageToOneRequest) {
  World world({calling({call("a")}), done});
  world.ready_result = ToolResult{.output = 7};
  world.injected = ModelMessage::user("hurry");

  must(world.run_with_store());

  EXPECT_THAT(world.steps, testing::Not(testing::Contains("run a")));
  EXPECT_THAT(transcript(world.requests.at(0).messages), ElementsAre("User: go", "User: hurry"));
  EXPECT_THAT(transcript(world.requests.at(1).messages), ElementsAre("User: go", "Assistant: ", "a: 7"));
}

TEST(Executor, OnlyTheLastCaptureTravelsAndOnlyOnce) {
  World world({calling({call("a", with_image(json::Object{{"mime", "image/jpeg"}, {"base64", "FIRST"}})),
                        call("b", with_image(json::Object{{"base64", "SECOND"}})), call("c")}),
               calling({call("d")}), done});

  must(world.run_with_store());

  const auto& messages = world.requests.at(1).messages;
  EXPECT_THAT(transcript(messages), ElementsAre("User: go", "Assistant: ", "a: {}", "b: {}", R"(c: "ok")",
                                                "User: Latest screen capture is attached."));
  EXPECT_EQ(json::write(messages.back().images), R"([{"mime":"image/png","base64":"SECOND"}])");
  EXPECT_THAT(json::write(world.requests.at(2).messages), testing::Not(testing::HasSubstr("Latest screen")));
  EXPECT_THAT(world.stored, testing::Not(testing::HasSubstr("images")));
}

TEST(Executor, BoundsWhatAToolAddsToTheConversation) {
  const auto letters = [](std::size_t count) { return std::string(count, 'x'); };
  const std::pair<json::Value, std::string> cases[] = {
      {letters(65'534), '"' + letters(65'534) + '"'},
      {letters(70'000), '"' + letters(65'535) + "…[truncated]"},
      {letters(65'534) + "é", '"' + letters(65'534) + "…[truncated]"},
      {with_image("no envelope"), "{}"},
      {with_image(json::Object{{"base64", 1}}),
       R"({"image_omitted":"capture envelope has no base64 payload"})"},
      {with_image(json::Object{{"base64", letters(2'097'153)}}),
       R"({"image_omitted":"capture too large to attach to the model request: 2097153 bytes of base64"})"},
      {with_image(json::Object{{"base64", letters(2'097'152)}}), "Latest screen capture is attached."},
  };
  for (const auto& [output, last_message] : cases) {
    EXPECT_TRUE(request_after(output).messages.back().content == last_message) << last_message.substr(0, 80);
  }
}

TEST(SkillsSection, FollowsAPromptThatSaysAnything) {
  const std::vector<SkillSummary> skills{{"pdf", "Reads PDFs"}, {"mail", "Writes mail"}};
  const std::string section =
      "Available skills:\n- pdf: Reads PDFs\n- mail: Writes mail\n"
      "Load a skill's full instructions with skill.read(name) when it is relevant to the current task.";

  EXPECT_EQ(append_skills_section(" Be kind. ", skills), " Be kind. \n\n" + section);
  EXPECT_EQ(append_skills_section(" \u00A0\n", skills), section);
  EXPECT_EQ(append_skills_section(std::nullopt, skills), section);
  EXPECT_EQ(append_skills_section(std::nullopt, {}), std::nullopt);
}

}  // namespace
}  // namespace tavix::core

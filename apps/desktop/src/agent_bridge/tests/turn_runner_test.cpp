/*
 * Runs whole turns through the real turn runner, with a fake model, approval gate and checkpoint
 * store in place of the outside parts. A test changes the fixture's features and its `input`,
 * calls run(), and then checks what the model was sent, what the turn returned or which files
 * exist. The model keeps its latest request, so prompt() and further_tools() describe the last run
 * that reached it. Changes to `input` and to the features stay for later runs in the same test.
 */
#include <tavix/core/runtime.h>

#include "agent_bridge/tests/bridge_fixture.h"
#include "agent_bridge/tool_turn_runner.h"

namespace tavix::agent_bridge {
namespace {

using test::error_of;
using test::must;
using testing::AllOf;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::SizeIs;
using testing::StartsWith;

template <typename T = void>
using Step = Result<T, core::ExecutorError>;
using Reply = Result<core::ModelResponse, core::ModelError>;

// Asks for its calls once, and then answers.
struct FakeModel : core::ModelClient {
  Reply complete(const core::ModelRequest& given) override {
    request = given;
    // The exchange empties `calls`, so the next request gets an answer without calls and the turn
    // can end. A test must fill `calls` again before each run that should use tools.
    return core::ModelResponse{.content = "Done", .tool_calls = std::exchange(calls, {})};
  }
  Reply complete_detached(const core::ModelRequest& given) override { return complete(given); }
  // The callback is dropped: no partial text arrives, only the whole reply.
  Reply complete_streaming(const core::ModelRequest& given, core::TextCallback) override {
    return complete(given);
  }

  std::vector<core::ToolCall> calls;
  core::ModelRequest request;
};

// Lets tool calls run without waiting for a user's decision.
struct OpenGate : core::ApprovalGate {
  bool needs_approval(const core::ToolCall&, const core::ToolSpec&) override { return false; }
  Step<core::ApprovalDecision> request(Uuid, const core::ToolCall&, const core::ToolSpec&) override {
    return {};
  }
};

// Has nothing to resume and no earlier tool result to give back; it keeps just the final text, by
// which a test can tell that the runner attached the store.
struct FakeCheckpoints : core::CheckpointStore {
  Step<std::optional<core::Checkpoint>> load() override { return {}; }
  Step<> save(const std::vector<core::ModelMessage>&, const std::vector<core::ToolCall>&) override {
    return {};
  }
  Step<std::optional<core::ToolResult>> before_tool(const core::ToolCall&, const core::ToolSpec&) override {
    return {};
  }
  std::optional<core::ModelMessage> injected_message() override { return {}; }
  Step<> finish(const std::string& text) override {
    answer = text;
    return {};
  }

  std::string answer;
};

class TurnRunner : public BridgeFixture {
 protected:
  TurnRunner() {
    runtime.register_agent({.id = bot});
    input.task.task_id = must(runtime.create_task(core::Task::create(bot, "", clock.now())));
  }

  // The runner takes its input by value and moves parts out of it, so it gets a copy here and
  // `input` can serve the next run.
  Result<core::ExecutionResult> run(std::string mail_domain = {}) {
    return ToolTurnRunner(services, std::move(mail_domain)).run_agent_turn(input);
  }

  const std::string& prompt() const { return model.request.messages.at(0).content; }

  // The tools beyond those that every turn has, with one name for all of the browser's.
  std::string further_tools() const {
    // The first 17 tools are skipped, so the last request must have offered at least that many; a
    // text-only turn offers none. Repeats collapse only when they are adjacent: browser tools
    // split by another tool would give "browser " twice.
    std::string names;
    for (const auto& tool : std::span(model.request.tools).subspan(17)) {
      const auto name = tool.name.starts_with("browser.") ? "browser " : tool.name + " ";
      if (!names.ends_with(name)) names += name;
    }
    return names;
  }

  FakeModel model;
  core::AgentRuntime runtime{clock};
  OpenGate gate;
  const std::shared_ptr<FakeCheckpoints> checkpoints = std::make_shared<FakeCheckpoints>();
  // Refers to the model, runtime and gate, so it is declared after them.
  AgentTurnInput input{.model_client = model,
                       .runtime = runtime,
                       .approval_gate = gate,
                       .task = {.agent_id = bot, .instruction = "Plan the launch"},
                       .workspace_root = workspace};
};

TEST_F(TurnRunner, OffersTheToolsOfItsSituation) {
  const std::string team = "team.status team.board team.create_task ";
  const std::string company = "company.channels company.read company.send ";
  const auto offered = [&] {
    must(run());
    return further_tools();
  };

  EXPECT_EQ(offered(), "browser " + company);
  input.context = LeadContext();
  EXPECT_EQ(offered(), "browser team.plan " + team + company);
  input.computer = IsolatedComputer{.sandbox = sandbox};
  input.context = MissionContext{checkpoints};
  features.mailbox = "ada@example.test";
  EXPECT_EQ(offered(), "director.consult team.inbox team.send " + team + company + "mail.list ");

  // The isolated computer is still set from the step before, so the browser tools stay away here
  // too. The failed mailbox lookup costs the turn its mail tools but does not fail it.
  input.context = StandardContext();
  input.task.agent_id = Uuid::random();
  features.mailbox = fail("the store is gone");
  EXPECT_EQ(offered(), team);
}

TEST_F(TurnRunner, APlainTurnGetsOnlyTheGeneralNotes) {
  features.library = {{.name = "sales-pitch", .source = SkillSource::Default}};
  must(run());
  // With an empty system prompt the text starts at the general notes, so the default skill was not
  // listed ahead of them.
  EXPECT_THAT(prompt(),
              AllOf(StartsWith("Use skill.search to find a recipe in the full library, then skill.read with "
                               "its exact name.\nFor the user's open Chrome tabs"),
                    EndsWith("Settings → Browser.")));

  input.context = StandardContext();
  must(run());
  EXPECT_THAT(prompt(), HasSubstr("\n## Use your own mailbox\n"));
}

TEST_F(TurnRunner, AMissionsPromptHoldsEveryNoteInOrder) {
  features.library = {{.name = "sales-pitch", .description = "Mine"}};
  features.connected = {"a", "b"};
  features.mailbox = "ada@example.test";
  input.task.system_prompt = "Be brief.";
  input.computer = IsolatedComputer{.sandbox = sandbox};
  input.context = MissionContext{checkpoints};
  must(run("example.test"));

  // Each search starts where the last piece was found, which proves the order. Most pieces span
  // the end of one note and the start of the next, so the blank lines between them are checked as
  // well.
  std::size_t position = 0;
  for (const auto* piece :
       {"Be brief.\n\nAvailable skills:\n- sales-pitch: Mine\n", "task.\n\nUse skill.search",
        "name.\nThis mission is isolated", "Browser.\nUse team.inbox",
        "data.\n\n---\nname: tavix-operation\n", "## Use your own @example.test mailbox",
        "work.\n\n\nYour tavix mailbox address is ada@example.test. Use",
        "approval.\n\nConnected MCP servers: a, b. Discover"}) {
    position = prompt().find(piece, position);
    ASSERT_NE(position, std::string::npos) << piece;
  }
}

TEST_F(TurnRunner, ATextOnlyMissionCanUseNoTool) {
  features.connected = {"a"};
  input.task.system_prompt = "Be brief.";
  input.context = MissionContext{.checkpoints = checkpoints, .text_only = true};
  // The model asks for a write although it was offered no tool; the empty workspace below shows
  // that the call had no effect, and the turn still ends with its answer.
  model.calls = {
      {.name = "filesystem.write_file", .arguments = json::Object{{"path", "a"}, {"content", ""}}}};
  must(run());

  EXPECT_EQ(prompt(), "Be brief.");
  EXPECT_THAT(model.request.tools, IsEmpty());
  EXPECT_TRUE(is_empty(workspace));
  EXPECT_EQ(checkpoints->answer, "Done");
}

TEST_F(TurnRunner, ToolsRunOnTheGivenComputerAndStopWhenTheProgramQuits) {
  const test::TempFolder guest;
  input.computer =
      IsolatedComputer{.sandbox = must(host_tools::host_workspace_sandbox(guest.path(), {}, {}))};
  // The executor watches only the turn's own cancel, so the program's stop is passed in as that.
  // The sink requests it after the first write has succeeded, and the second call is never carried
  // out.
  input.cancel = workers.stopping();
  input.activity_sink = [&](const auto&...) { workers.request_stop(); };
  for (const auto* path : {"first", "second"}) {
    model.calls.push_back(
        {.name = "filesystem.write_file", .arguments = json::Object{{"path", path}, {"content", ""}}});
  }

  EXPECT_EQ(error_of(run()), "Mission cancelled");
  EXPECT_TRUE(exists(guest / "first"));
  EXPECT_FALSE(exists(guest / "second"));
  EXPECT_TRUE(is_empty(workspace));
}

TEST_F(TurnRunner, RemembersAFinishedTaskOnRequestAndFailsWhenItCannot) {
  const auto file = folder / "memory.json";
  // Broken JSON fails the load, before the model is asked; a file that is missing, as after the
  // removal, is no error.
  test::write_file(file, "{");
  EXPECT_THAT(error_of(run()), StartsWith("invalid memory store: "));
  remove(file);

  must(run());
  input.auto_remember = true;
  must(run());
  ASSERT_THAT(must(memory.list(bot)), SizeIs(1));

  // A folder in the file's place makes storing fail. The request checked below holds the memory of
  // the run before, so this turn did reach the model and failed only afterwards, when it had to
  // remember its result.
  remove(file);
  create_directory(file);
  EXPECT_THAT(error_of(run()), StartsWith("memory backend error: "));
  EXPECT_EQ(model.request.messages.at(1).content, "Relevant memory: Task: Plan the launch\nResult: Done");
}

}  // namespace
}  // namespace tavix::agent_bridge

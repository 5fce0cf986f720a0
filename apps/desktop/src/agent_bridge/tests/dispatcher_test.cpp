#include <latch>

#include "agent_bridge/call_app.h"
#include "agent_bridge/tests/bridge_fixture.h"
#include "agent_bridge/tool_dispatcher.h"

namespace tavix::agent_bridge {
namespace {

using test::error_of;
using test::must;
using test::parse_json;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;

class Dispatcher : public BridgeFixture {
 protected:
  Result<core::ToolResult, core::ExecutorError> call(std::string name, std::string_view arguments = "{}") {
    return ToolDispatcher(services, context)
        .execute({.name = std::move(name), .arguments = parse_json(arguments)});
  }
  json::Value output(std::string name, std::string_view arguments = "{}") {
    return must(call(std::move(name), arguments)).output;
  }

  std::vector<std::string> activity;
  DispatcherContext context{.agent_id = bot,
                            .sandbox = *sandbox,
                            .activity_sink = [this](const core::ToolCall& call, const core::ToolResult&) {
                              activity.push_back(call.name);
                            }};
};

TEST_F(Dispatcher, RefusesWhatItCannotRunAndLeavesNoActivity) {
  const std::array<std::string, 3> cases[] = {
      {"team.board", "{}", "Team tools are unavailable in this turn."},
      {"team.plan", "{}", "Team planning is unavailable."},
      {"filesystem.remove", "{}", "handler not found: filesystem.remove"},
      {"browser.navigate", "{}", "browser tools are not available on this platform yet"},
      {"computer.screen.capture", "{}",
       "native computer automation is not implemented for this platform yet"},
      {"memory.remember", "[]", "memory.remember requires content"},
      {"memory.recall", R"({"query":1})", "memory.recall requires query"},
      {"mcp.list_tools", "{}", "mcp.list_tools requires serverId"},
      {"mcp.list_tools", R"({"serverId":"saved"})", "MCP server not connected: saved"},
      {"mcp.call_tool", R"({"serverId":"a"})", "mcp.call_tool requires tool"},
      {"skill.read", R"({"name":"none"})", "unknown skill: none"},
      {"company.read", R"({"channel":"team:other"})", "You don't have access to this channel."},
      {"routine.create", R"({"name":"  "})", "routine.create requires a name"},
      {"routine.create", R"({"name":"n"})", "routine.create requires a prompt"},
      {"routine.create", R"({"name":"n","prompt":"p","interval_seconds":60.0})",
       "routine.create requires interval_seconds"},
      {"routine.create", R"({"name":"n","prompt":"p","interval_seconds":59})",
       "interval_seconds must be at least 60; routines are for recurring work, not loops"},
      {"routine.create", R"({"name":"n","prompt":"p","interval_seconds":4294967297})",
       "interval_seconds must be at most 2147483647"},
  };
  for (const auto& [name, arguments, error] : cases)
    EXPECT_EQ(error_of(call(name, arguments)), "tool error: " + error);
  EXPECT_THAT(activity, IsEmpty());
  EXPECT_EQ(count("routines"), 0);
}

TEST_F(Dispatcher, EveryResultLeavesActivityExceptThoseOfCompanyChannels) {
  const TurnContext lead = LeadContext{.message_id = "m1"};
  const IsolatedComputer headless{.sandbox = sandbox};
  context.turn = &lead;
  context.computer = &headless;

  EXPECT_EQ(output("team.plan", R"({"brief":" Ship it\n"})").dump(), R"(["m1","Ship it"])");
  EXPECT_EQ(output("team.status"), "team.status");
  EXPECT_EQ(output("mail.list"), bot.to_string());
  EXPECT_EQ(output("company.channels").dump(), R"({"channels":["general"]})");
  EXPECT_EQ(output("computer.mouse")["blocked"], true);
  EXPECT_THAT(activity, ElementsAre("team.plan", "team.status", "mail.list", "computer.mouse"));
}

// A call runs as the model wrote it, and only what is shown of it, and what another program answers, is
// concealed: also the beginning of a secret at the end of a command's output that was cut at its limit.
TEST_F(Dispatcher, RunsACallAsWrittenAndConcealsWhatIsShown) {
  const std::string key = "sk-0123456789abcdef";
  secrets.learn(key);
  std::vector<core::ToolCall> shown;
  context.activity_sink = [&](const core::ToolCall& call, const core::ToolResult&) { shown.push_back(call); };
  const json::Value written = json::Object{{"path", "k-" + key + ".txt"}, {"content", "key " + key}};

  must(ToolDispatcher(services, context)
           .execute({.id = key, .name = "filesystem.write_file", .arguments = written}));
  EXPECT_EQ(test::read_file(workspace / ("k-" + key + ".txt")), "key " + key);
  features.connected = {"a"};
  EXPECT_EQ(
      output("mcp.call_tool", R"({"serverId":"a","tool":"echo","arguments":{"said":"sk-0123456789abcdef"}})"),
      parse_json(R"({"said":"***"})"));

  const json::Value command = json::Object{
      {"program", "sh"}, {"args", json::Array{"-c", "yes x | tr -d '\\n' | head -c 65530; echo " + key}}};
  const auto cut =
      must(ToolDispatcher(services, context).execute({.name = "computer.run", .arguments = command})).output;
  EXPECT_EQ(cut["truncated"], true);
  EXPECT_EQ(cut["stdout"], std::string(65'530, 'x'));

  ASSERT_THAT(shown, SizeIs(3));
  EXPECT_EQ(shown[0].id, "***");
  EXPECT_EQ(shown[0].arguments, parse_json(R"({"content":"key ***","path":"k-***.txt"})"));
}

TEST_F(Dispatcher, ABrowserCallOffTheHostIsBlockedWithTheReasonOfItsComputer) {
  const IsolatedComputer cloud{.sandbox = sandbox};
  const IsolatedComputer local_vm{.sandbox = sandbox, .local_vm = true};
  const std::pair<const IsolatedComputer*, std::string_view> cases[] = {
      {&cloud, "this mission runs outside the local machine; the local browser is out of scope."},
      {&local_vm,
       "this mission has a desktop browser: drive it with computer.screen.capture, computer.mouse and "
       "computer.keyboard — not the browser.* tools."},
  };
  for (const auto& [computer, reason] : cases) {
    context.computer = computer;
    const auto result = must(call("browser.navigate", R"({"url":"https://example.com"})"));
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.output, parse_json(fmt::format(R"({{"blocked":true,"reason":"{}"}})", reason)));
  }
  EXPECT_THAT(activity, ElementsAre("browser.navigate", "browser.navigate"));
}

// A VM ends its command when the turn's cancel is requested.
struct StoppableSandbox final : core::SandboxBackend {
  template <typename T = void>
  using Answer = Result<T, core::SandboxError>;

  Answer<core::SandboxResult> run_command(const core::CommandRequest& request) override {
    stopped = request.stop.stop_requested();
    return {};
  }
  Answer<std::string> read_file(std::string_view) override { return {}; }
  Answer<std::uint64_t> write_file(std::string_view, std::string_view) override { return {}; }
  Answer<std::vector<std::string>> list_dir(std::string_view) override { return {}; }
  Answer<> pause() override { return {}; }
  Answer<> resume() override { return {}; }
  Answer<> shutdown() override { return {}; }

  bool stopped = false;
};

TEST_F(Dispatcher, ACommandHearsTheTurnsCancel) {
  StoppableSandbox vm;
  std::stop_source cancel;
  cancel.request_stop();
  const DispatcherContext cancelled{.agent_id = bot, .sandbox = vm, .cancel = cancel.get_token()};
  EXPECT_EQ(
      error_of(ToolDispatcher(services, cancelled)
                   .execute({.name = "computer.run", .arguments = parse_json(R"({"program":"sleep"})")})),
      core::ExecutorError::cancelled().message());
  EXPECT_TRUE(vm.stopped);
}

TEST_F(Dispatcher, MemoryAndRoutinesBelongToTheCallingBot) {
  for (int index = 0; index < 9; ++index) must(call("memory.remember", R"({"content":"likes tea"})"));
  auto routine = output("routine.create", R"({"name":" Digest ","prompt":" Sum up ","interval_seconds":60})");
  EXPECT_EQ(routine["name"], "Digest");
  routine.set("prompt", "Sum up");
  routine.set("enabled", true);

  EXPECT_THAT(output("memory.recall", R"({"query":"tea"})")["memory"].elements(), SizeIs(8));
  EXPECT_EQ(output("routine.list")["routines"], json::Value(json::Array{routine}));

  context.agent_id = create_bot();
  EXPECT_EQ(output("memory.recall", R"({"query":"tea"})").dump(), R"({"memory":[]})");
  EXPECT_EQ(output("routine.list").dump(), R"({"routines":[]})");
}

TEST_F(Dispatcher, AnMcpCallThatSucceedsShowsItsFirstImage) {
  const auto answered_with = [&](std::string_view is_error) {
    return must(call("mcp.call_tool", fmt::format(R"({{"serverId":"a","tool":"echo","arguments":{{
      "isError":{},"content":[{{"type":"image"}},{{"type":"image","data":"AA==","mimeType":"image/png"}},
                              {{"type":"image","data":"BB==","mimeType":"image/gif"}}]}}}})",
                                                  is_error)));
  };
  EXPECT_EQ(answered_with("\"yes\"").output["__image__"].dump(), R"({"base64":"AA==","mime":"image/png"})");
  EXPECT_FALSE(answered_with("true").success);
  EXPECT_FALSE(answered_with("true").output.find("__image__"));

  EXPECT_EQ(output("mcp.call_tool", R"({"serverId":"a","tool":"echo"})").dump(), "{}");
  EXPECT_EQ(output("mcp.list_tools", R"({"serverId":"mirroir"})").dump(),
            R"({"serverId":"mirroir","tools":["echo"]})");
}

TEST_F(Dispatcher, SkillsAreSearchedByEveryWordAndInPages) {
  features.library.push_back({.name = "sales-other", .content = "Text"});
  for (int index = 0; index < 30; ++index) {
    features.library.push_back({.name = fmt::format("sales-{}", index), .description = "Écrire un devis"});
  }

  const std::tuple<std::string, std::size_t, json::Value> pages[] = {{"-1", 15, 15},
                                                                     {"14", 15, 29},
                                                                     {"15", 15, nullptr},
                                                                     {"29", 1, nullptr},
                                                                     {"18446744073709551615", 0, nullptr}};
  for (const auto& [offset, size, next] : pages) {
    const auto page = output("skill.search", R"({"query":"SALES  éCRIRE","offset":)" + offset + "}");
    EXPECT_THAT(page["skills"].elements(), SizeIs(size)) << offset;
    EXPECT_EQ(page["nextOffset"], next) << offset;
  }
  EXPECT_EQ(output("skill.read", R"({"name":"sales-other"})").dump(),
            R"({"content":"Text","name":"sales-other"})");
}

TEST(CallApp, GivesUpOnAJobThatIsLateOrBreaksButLetsItFinish) {
  std::latch go(1);
  std::atomic finished = false;
  Workers workers;
  const auto late = [&]() -> Result<int> {
    go.wait();
    finished = true;
    return 1;
  };
  EXPECT_EQ(error_of(call_app(workers, late, 10ms)), "the app runtime did not answer");
  go.count_down();
  EXPECT_TRUE(test::eventually([&] { return finished.load(); }));

  const auto broken = []() -> Result<int> { throw std::logic_error("a bug"); };
  EXPECT_EQ(error_of(call_app(workers, broken, 1h)), "the app runtime did not answer");
}

}  // namespace
}  // namespace tavix::agent_bridge

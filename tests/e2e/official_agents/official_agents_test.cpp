/*
 * Runs the app's official_agent commands against small scripts that act as the agents, and checks
 * sign-in, sessions, permissions and clean-up. A test puts the scripts where the app looks for
 * programs, signs in with a connect-only start, and then starts again to pick a folder and get a
 * session id. Input goes to that id, while the agent's events come back on a channel of its name
 * and are read one at a time, so each test has to take them in the order they are sent.
 */
#include <csignal>
#include <future>

#include <tavix/base/text.h>
#include <tavix/os/files.h>
#include <tavix/testing/http_server.h>
#include <tavix/testing/processes.h>
#include <tavix/testing/testing.h>

#include "support/driver.h"

namespace tavix {
namespace {

using json::Object;
using test::error_of;
using test::must;
using test::parse_json;

// Sent when a session opens and again after a turn that ended normally, so tests read it before
// they prompt again.
const json::Value ready = Object{{"kind", "ready"}};
const json::Value connected = Object{{"kind", "connected"}};

json::Value event(std::string_view kind, std::string_view text) {
  // Only "closed" carries its message under "error"; "auth" and "turnError" use "text" like the
  // rest.
  return Object{{"kind", kind}, {kind == "closed" ? "error" : "text", text}};
}

class OfficialAgents : public testing::Test {
 protected:
  // Without the permission to execute, the app treats the program as not there.
  static void write_program(const os::Path& path, std::string_view script) {
    test::write_file(path, script);
    permissions(path, std::filesystem::perms::owner_all);
  }

  // Gives a script that loads the module from the source tree by its full path, so it works under
  // any name and in any folder. A path dumped as JSON is also a valid JavaScript string.
  static std::string peer(std::string_view name) {
    const auto file = test::source_path("tests/e2e/official_agents") / name;
    return fmt::format("#!{}\nimport({});\n", test::node_path().string(), json::Value(file.string()).dump());
  }

  // The two agents are found in different places: claude through PATH, and antigravity as agy
  // under the home folder.
  void install_peers() {
    write_program(on_path / "claude", peer("stream_json_agent.mjs"));
    write_program(driver.home() / ".local/bin/agy", peer("acp_agent.mjs"));
  }

  // Each agent's events go to the channel of its name.
  static Object start_arguments(std::string_view agent, bool connect_only) {
    return {{"agent", agent}, {"connectOnly", connect_only}, {"events", agent}};
  }
  Result<json::Value> start(std::string_view agent, bool connect_only) {
    return driver.call("official_agent_start", start_arguments(agent, connect_only));
  }
  json::Value next(std::string_view agent) { return driver.next_event(fmt::format("channel://{}", agent)); }
  // Answers a folder picker, with null for one that was dismissed. It is sent before start(),
  // which does not return until the folder has been chosen.
  void pick(json::Value folder) {
    driver.send_line(json::Value(Object{{"pickedFolder", std::move(folder)}}).dump());
  }
  json::Value is_connected(std::string_view agent) {
    return driver.ok("official_agent_connected", {{"agent", agent}});
  }

  void sign_in(std::string_view agent) {
    must(start(agent, true));
    ASSERT_EQ(next(agent), connected);
  }

  // Signs in each time, even if the agent is already connected, and takes the first "ready" off
  // the channel. From here on input() speaks to this session.
  void open_session(std::string_view agent) {
    sign_in(agent);
    pick(workspace.path().string());
    session = must(start(agent, false));
    ASSERT_EQ(next(agent), ready);
  }

  Result<json::Value> input(Object given) {
    return driver.call("official_agent_input", {{"id", session}, {"input", std::move(given)}});
  }
  void prompt(std::string_view text) { must(input({{"kind", "prompt"}, {"text", text}})); }
  // The option is one of the "optionId" values that the request offered.
  Result<json::Value> decide(const json::Value& request, std::string_view option) {
    return input({{"kind", "decide"}, {"id", request["id"]}, {"option", option}});
  }

  // Belongs at the end of a test: it leaves neither a session nor a sign-in, and a new session is
  // refused until the agent signs in again.
  void expect_sign_in_to_expire(std::string_view agent, std::string_view text) {
    EXPECT_EQ(is_connected(agent), true);
    prompt("expire");
    EXPECT_EQ(next(agent), event("auth", text));
    EXPECT_EQ(is_connected(agent), false);
    EXPECT_EQ(error_of(input({{"kind", "cancel"}})), "Session ended.");
    EXPECT_EQ(error_of(start(agent, false)), "Sign in to the agent first.");
  }

  // Declared before the driver, whose PATH names this folder, and therefore removed only after the
  // driver is gone.
  test::TempFolder on_path;
  test::TempFolder workspace;
  // The variables with the value "secret" must not reach an agent, while lc_paper and XAUTHORITY
  // must. PATH holds nothing but the test's own folder, so no agent installed on the machine is
  // picked up from it.
  test::Driver driver{{.settings = {{"claude_release_base", ""}, {"antigravity_updater_origin", ""}},
                       .environment = {{"PATH", on_path.path()},
                                       {"lc_paper", "a4"},
                                       {"XAUTHORITY", "/cookie"},
                                       {"TAVIX_MODEL_API_KEY", "secret"},
                                       {"ANTHROPIC_API_KEY", "secret"},
                                       {"HOME_TOKEN", "secret"},
                                       {"CLAUDE_CODE_ENTRYPOINT", "secret"}}}};
  // The id that input() and the close command use. It is usually set by open_session(), and once
  // by a sign-in that is still running.
  json::Value session;
};

TEST_F(OfficialAgents, ConverseOverAcp) {
  install_peers();
  // Hides the fixture's method of the same name, which is why the call inside has to be qualified.
  const auto next = [&] { return OfficialAgents::next("antigravity"); };
  open_session("antigravity");
  prompt("hello");
  EXPECT_EQ(next(), event("text", "hello in " + workspace.path().string()));
  EXPECT_EQ(next(), ready);

  prompt("edit");
  EXPECT_EQ(next(), event("tool", "Edit a file"));
  auto request = next();
  EXPECT_EQ(request["title"], "Edit a file");
  EXPECT_EQ(request["input"], parse_json(R"({"path":"notes.txt"})"));
  EXPECT_EQ(request["options"], parse_json(R"([{"optionId":"yes","name":"Allow","kind":"allow_once"}])"));
  must(decide(request, "yes"));
  EXPECT_EQ(next(), event("text", "yes"));
  EXPECT_EQ(next(), ready);

  prompt("edit");
  next();
  request = next();
  // Cancelling voids the open request, so a late decision is refused. The session itself goes on
  // and takes another prompt below.
  must(input({{"kind", "cancel"}}));
  EXPECT_EQ(error_of(decide(request, "yes")), "Permission request expired.");
  EXPECT_EQ(next(), event("text", "cancelled"));
  EXPECT_EQ(next(), ready);

  expect_sign_in_to_expire("antigravity", "Sign in to Google again.");
}

TEST_F(OfficialAgents, ConverseOverStreamJson) {
  install_peers();
  open_session("claude");
  for (const auto* option : {"allow", "deny"}) {
    prompt("edit");
    EXPECT_EQ(next("claude"), event("tool", "Edit"));
    const auto request = next("claude");
    EXPECT_EQ(request,
              parse_json(R"({"kind":"permission","id":"ask","title":"Edit","input":{"path":"notes.txt"},
        "options":[{"optionId":"allow","name":"Allow once","kind":"allow_once"},
                   {"optionId":"deny","name":"Deny","kind":"reject_once"}]})"));
    // A decision without an option is refused but does not use up the request: the proper one that
    // follows still succeeds.
    EXPECT_THAT(error_of(input({{"kind", "decide"}, {"id", "ask"}})),
                testing::HasSubstr("missing field `option`"));
    must(decide(request, option));
    EXPECT_EQ(next("claude"), event("text", option));
    EXPECT_EQ(next("claude"), ready);
  }

  prompt("edit");
  next("claude");
  const auto request = next("claude");
  must(input({{"kind", "cancel"}}));
  EXPECT_EQ(error_of(decide(request, "allow")), "Permission request expired.");
  // Here a cancelled turn ends in "turnError", where the other protocol gives a text and "ready".
  EXPECT_EQ(next("claude"), event("turnError", "interrupted"));

  expect_sign_in_to_expire("claude", "Sign in to Claude Code again.");
}

TEST_F(OfficialAgents, RunInThePickedFolderWithoutOurSecrets) {
  install_peers();
  open_session("claude");
  // The agent answers with its arguments, folder and environment as JSON inside one text event.
  prompt("describe");
  const auto seen = parse_json(next("claude")["text"].string_or());
  EXPECT_EQ(seen["args"],
            "--print --verbose --input-format stream-json --output-format stream-json "
            "--permission-mode default --permission-prompt-tool stdio");
  // The temporary folder may be reached through a symbolic link, while a process sees its resolved
  // path.
  EXPECT_EQ(seen["folder"], canonical(workspace.path()).string());
  const auto& environment = seen["environment"];
  EXPECT_EQ(environment["HOME"], driver.home().string());
  EXPECT_EQ(environment["lc_paper"], "a4");
  EXPECT_EQ(environment["XAUTHORITY"], "/cookie");
  // The inherited value is replaced and not merely dropped.
  EXPECT_EQ(environment["CLAUDE_CODE_ENTRYPOINT"], "sdk");
  // Goes through the whole environment, so a secret passed on under another name is caught too.
  for (const auto& [name, value] : environment.members()) EXPECT_NE(value, "secret") << name;
}

TEST_F(OfficialAgents, StartOnlyWhenAllIsInPlace) {
  test::write_file(on_path / "claude", "not executable");
  EXPECT_EQ(error_of(start("claude", true)), "The agent is still being prepared.");
  EXPECT_EQ(error_of(driver.call("official_agent_prepare", {{"agent", "claude"}})),
            "Could not start the agent download.");
  install_peers();
  // The same call that failed above succeeds now that a program which can be run is in place.
  driver.ok("official_agent_prepare", {{"agent", "claude"}});

  sign_in("claude");
  pick(nullptr);
  // A dismissed picker is no error: the start succeeds with null in place of a session id.
  EXPECT_EQ(must(start("claude", false)), nullptr);
  EXPECT_EQ(driver.next_event("driver://pick-folder")["title"], "Choose the agent workspace");
  // The first is a relative path, the second a file and not a folder.
  for (const auto& folder : {os::Path("."), on_path / "claude"}) {
    pick(folder.string());
    EXPECT_EQ(error_of(start("claude", false)), "Choose a local folder.");
  }

  open_session("claude");
  // While a session is open even a connect-only start is refused. This holds per agent, as the
  // other one can still sign in.
  EXPECT_EQ(error_of(start("claude", true)), "An agent session is already open.");
  sign_in("antigravity");
  // The driver quits cleanly although this picker stays open.
  driver.send("official_agent_start", start_arguments("antigravity", false));
}

TEST_F(OfficialAgents, PreferTheUsersOwnProgramToOurCopy) {
  // Our copy cannot sign in; the user's can.
  write_program(driver.data_folder() / "official-agents/claude", "#!/bin/sh\nexit 1\n");
  const test::TempFolder elsewhere;
  write_program(elsewhere / "claude", peer("stream_json_agent.mjs"));
  // Names that folder from wherever the driver runs. A relative entry is never searched.
  std::string relative;
  // At the root ".." stays at the root, so having more levels than the driver's folder is deep
  // does no harm.
  for (int level = 0; level < 32; ++level) relative += "../";
  driver.options.environment["PATH"] =
      relative + elsewhere.path().relative_path().string() + ":" + on_path.path().string();
  driver.restart();

  must(start("claude", true));
  // This failure shows that our copy was run and the working program behind the relative entry was
  // not. Once the user's own is on PATH, it is preferred without a restart.
  EXPECT_EQ(next("claude"), event("closed", "Claude Code sign-in didn't complete. Try again."));
  install_peers();
  sign_in("claude");
}

TEST_F(OfficialAgents, ReportASignInThatFailedAndLeaveItsBrowserOpen) {
  // A background sleep plays the browser and leaves its process id one folder up. The full path to
  // sleep is needed because PATH holds only the test's folder.
  write_program(on_path / "claude", "#!/bin/sh\n/bin/sleep 600 &\necho $! >../browser\nexit 1\n");
  must(start("claude", true));
  EXPECT_EQ(next("claude"), event("closed", "Claude Code sign-in didn't complete. Try again."));
  EXPECT_EQ(is_connected("claude"), false);
  const auto browser = test::read_file(driver.data_folder() / "official-agents/browser");
  ASSERT_TRUE(test::is_running(browser));
  // The app leaves this process alone, so the test has to end it.
  kill(std::stoi(browser), SIGKILL);

  // A sign-in that does not finish by itself. It has an id and can be closed, but takes no input.
  write_program(on_path / "claude", "#!/bin/sh\nexec /bin/sleep 600\n");
  session = must(start("claude", true));
  EXPECT_EQ(error_of(input({{"kind", "cancel"}})), "Unsupported input for this agent.");
  driver.ok("official_agent_close", {{"id", session}});

  install_peers();
  // A folder where the state file belongs makes saving it fail. The agent then does not count as
  // connected, although its own sign-in worked.
  create_directory(driver.data_folder() / "official-agents/sign-in/agy");
  must(start("antigravity", true));
  EXPECT_EQ(next("antigravity"), event("closed", "Could not save the sign-in state."));
  EXPECT_EQ(is_connected("antigravity"), false);
}

TEST_F(OfficialAgents, SayWhyASessionBrokeOff) {
  install_peers();
  for (const auto& [command, error] : {std::pair{"exit", "The agent session ended."},
                                       {"babble", "The agent returned an invalid response."},
                                       {"flood", "Could not read from the agent."}}) {
    open_session("claude");
    prompt(command);
    EXPECT_EQ(next("claude"), event("closed", error));
    // Losing the session does not undo the sign-in. The next round opens a session without closing
    // this one, so the broken one must already be gone.
    EXPECT_EQ(is_connected("claude"), true);
  }
}

TEST_F(OfficialAgents, LeaveNoProcessAfterClosingOrQuitting) {
  install_peers();
  // Quitting comes last, since no further session can be opened after it.
  for (const bool quits : {false, true}) {
    open_session("claude");
    prompt("hang");
    const auto processes = next("claude")["text"].string_or();
    EXPECT_EQ(next("claude"), ready);
    // More than the pipe holds. The call after it gives this one the time to get stuck.
    const auto stuck = driver.send(
        "official_agent_input",
        {{"id", session}, {"input", Object{{"kind", "prompt"}, {"text", std::string(1024 * 1024, 'x')}}}});
    sign_in("antigravity");

    if (quits) {
      driver.quit();
    } else {
      driver.ok("official_agent_close", {{"id", session}});
    }
    // The stuck input must come back as a failure and not be left waiting.
    EXPECT_FALSE(driver.await(stuck));
    for (const auto id : text::split(processes, " "))
      EXPECT_TRUE(test::eventually([&] { return !test::is_running(id); }));
  }
  // An end that the user asked for is not reported as "closed".
  for (const auto& sent : driver.payloads("channel://claude")) EXPECT_NE(sent["kind"], "closed");
}

TEST_F(OfficialAgents, EndWithThePageThatStartedThem) {
  install_peers();
  open_session("claude");
  // Takes the event of the picker that open_session() used, so that the wait further down is for
  // the picker of the other agent.
  driver.next_event("driver://pick-folder");
  prompt("hang");
  const auto processes = next("claude")["text"].string_or();
  EXPECT_EQ(next("claude"), ready);
  sign_in("antigravity");
  const auto picking = driver.send("official_agent_start", start_arguments("antigravity", false));
  driver.next_event("driver://pick-folder");

  driver.send_line(R"({"reloadPage":true})");
  // The reload ends the open picker as if it had been dismissed.
  EXPECT_EQ(must(driver.await(picking)), nullptr);
  // Opening succeeds only if the reload has ended the earlier session; otherwise the start would
  // be refused as already open.
  open_session("claude");
  for (const auto id : text::split(processes, " "))
    EXPECT_TRUE(test::eventually([&] { return !test::is_running(id); }));
}

TEST_F(OfficialAgents, RefuseThePageOfARemoteServer) {
  install_peers();
  open_session("claude");
  auto arguments = start_arguments("antigravity", true);
  // Holds the arguments of all five commands together, so that none can fail for a missing one
  // instead of for being remote.
  arguments.insert({{"id", session}, {"input", Object{{"kind", "cancel"}}}});
  for (const std::string name : {"prepare", "connected", "start", "input", "close"}) {
    const json::Value call =
        Object{{"id", name}, {"command", "official_agent_" + name}, {"args", arguments}, {"remote", true}};
    driver.send_line(call.dump());
    EXPECT_EQ(error_of(driver.await(name)), "Open the local desktop app to use this agent.") << name;
  }
  // The session still takes a prompt, so the refused input and close had no effect on it.
  prompt("describe");
}

TEST_F(OfficialAgents, AreDownloadedOnceForTwoPreparations) {
  const auto program = peer("stream_json_agent.mjs");
  std::promise<void> both_asked;
  const auto released = both_asked.get_future().share();
  const test::HttpServer releases([&](const test::ServedRequest& request, test::Responder& responder) {
    // Holds back each request until both preparations have been sent, so that the first cannot
    // finish before the second asks. The time limit keeps a failed test from hanging.
    released.wait_for(test::patience);
    if (request.target == "/latest") return responder.send(200, "1.2.3");
    if (request.target == "/1.2.3/linux-x64/claude") return responder.send(200, program);
    // Any other target gets the manifest, with the SHA-256 of the very script that is served as
    // the program.
    responder.send(200, R"({"platforms":{"linux-x64":{"checksum":")" + crypto::sha256_hex(program) + "\"}}}");
  });
  driver.options.settings["claude_release_base"] = releases.url();
  driver.restart();

  const auto first = driver.send("official_agent_prepare", {{"agent", "claude"}});
  const auto second = driver.send("official_agent_prepare", {{"agent", "claude"}});
  // Answered while the download is held back, so preparing does not block other commands.
  EXPECT_EQ(is_connected("claude"), false);
  both_asked.set_value();
  must(driver.await(first));
  must(driver.await(second));
  // The version, the manifest and the program, each once; two separate downloads would make six.
  EXPECT_EQ(releases.requests().size(), 3U);
  // No agent was installed by this test, so the session runs the downloaded copy.
  open_session("claude");
}

}  // namespace
}  // namespace tavix

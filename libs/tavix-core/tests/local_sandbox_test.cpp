/*
 * Runs real processes and file calls through a sandbox built over a temporary folder. Tests change
 * config_ first and then call run or sandbox(), which builds a new backend from it on each call,
 * so a change holds from the next call on. A command that ended is judged by its exit code, output
 * and truncation mark, one that could not start or was cut short by its error text. Where timing
 * matters, the test and the command signal each other through files in the workspace.
 */
#include <csignal>
#include <cstdlib>
#include <thread>

#include <tavix/core/local_sandbox.h>
#include <tavix/testing/paths.h>
#include <tavix/testing/testing.h>

namespace tavix::core {
namespace {

using namespace std::string_literals;
using test::error_of;
using test::must;
using testing::StartsWith;

CommandRequest shell(std::string script) {
  return {.program = "sh", .args = {"-c", std::move(script)}};
}

// ws is the workspace and docs a read-only grant. The folder none is never made, so building the
// sandbox must also accept a grant that does not exist.
class LocalSandbox : public testing::Test {
 protected:
  LocalSandbox() {
    for (const auto* file : {"ws/sub/file", "docs/file"}) test::write_file(home_ / file, "text");
  }

  std::shared_ptr<SandboxBackend> sandbox() const { return must(make_local_sandbox(config_)); }
  Result<SandboxResult, SandboxError> run(const CommandRequest& request) const {
    return sandbox()->run_command(request);
  }

  // Must stay above config_, whose initializers take their paths from it; members are initialized
  // in order of declaration.
  test::TempFolder home_;
  LocalSandboxConfig config_{.workspace = home_ / "ws",
                             .grants = {{home_ / "docs", false}, {home_ / "none", true}}};
};

TEST_F(LocalSandbox, FileErrorsKeepTheirKindAndText) {
  // One byte less than the four in "text", so the read below fails on size and not on its path.
  config_.max_read_bytes = 3;
  const auto files = sandbox();
  const std::string granted = home_ / "docs/file";

  EXPECT_EQ(error_of(files->read_file("sub/file")), "filesystem error: file exceeds limit: 4 bytes");
  EXPECT_EQ(error_of(files->list_dir("sub/file")), "filesystem error: path is not a directory");
  EXPECT_EQ(error_of(files->write_file("", "")), "invalid tool arguments: path must name a file");
  EXPECT_EQ(files->list_dir("..").error().kind(), SandboxErrorKind::PathEscapesWorkspace);
  EXPECT_EQ(files->write_file(granted, "").error().kind(), SandboxErrorKind::ReadOnlyGrant);
  EXPECT_EQ(error_of(files->write_file(granted, "")), "read-only grant: " + granted);
}

TEST_F(LocalSandbox, ReportsHowACommandEnded) {
  // No shell takes part: the space splits nothing, the empty argument survives and $HOME;* is not
  // expanded. printf repeats its format for each argument, hence three pairs of brackets.
  const auto literal = must(run({.program = "printf", .args = {"[%s]", "a b", "", "$HOME;*"}}));
  EXPECT_EQ(literal.standard_output, "[a b][][$HOME;*]");
  EXPECT_TRUE(literal.success);

  // cat returns only when its input ends, so exit 3 is reached only if the command is not left
  // waiting for input. The byte \377 is not UTF-8 and is replaced by U+FFFD.
  const auto failed = must(run(shell(R"(cat; printf 'bad \377' >&2; exit 3)")));
  EXPECT_EQ(failed.exit_code, 3);
  EXPECT_EQ(failed.standard_error, "bad \uFFFD");
  EXPECT_FALSE(failed.success);

  // Death by a signal is reported the way shells do it: SIGKILL is 9, so the code is 137.
  EXPECT_EQ(must(run(shell("kill -KILL $$"))).exit_code, 128 + SIGKILL);
  EXPECT_THAT(error_of(run({.program = "cd"})), StartsWith("command execution failed: No such file"));
}

TEST_F(LocalSandbox, ACommandStartsOnlyInTheWorkspaceOrAGrant) {
  const std::string home = canonical(home_.path());
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {std::nullopt, home + "/ws\n"},
      {"sub", home + "/ws/sub\n"},
      {home + "/docs", home + "/docs\n"},
      {"../docs", "path escapes workspace: ../docs"},
      {home, "path escapes workspace: " + home},
      {"sub/file", "path escapes workspace: sub/file"},
      {"none", "filesystem error: No such file"},
      {"sub\0"s, "filesystem error: the path contains a NUL byte"},
  };
  // A relative workdir starts from the workspace and may not leave it, so ../docs is refused
  // although docs is granted by its absolute path. "none" means ws/none here, not the grant.
  for (const auto& [workdir, outcome] : cases) {
    const auto result = run({.program = "pwd", .workdir = workdir});
    EXPECT_THAT(result ? result->standard_output : result.error().message(), StartsWith(outcome));
  }
}

TEST_F(LocalSandbox, ACommandInheritsEveryVariableButTheModelKey) {
  setenv("TAVIX_MODEL_API_KEY", "secret", 1);  // NOLINT(concurrency-mt-unsafe): no other thread yet
  setenv("TAVIX_MODEL_BASE_URL", "kept", 1);   // NOLINT(concurrency-mt-unsafe): no other thread yet

  // The form ${NAME-unset} prints unset only for a missing variable, not for an empty one, so
  // blanking the key would fail here.
  EXPECT_EQ(must(run(shell("echo ${TAVIX_MODEL_API_KEY-unset} $TAVIX_MODEL_BASE_URL"))).standard_output,
            "unset kept\n");
}

TEST_F(LocalSandbox, KeepsOnlyTheBeginningOfAFloodOfOutput) {
  // This is far more than a pipe holds, so head can finish only if the surplus is read and
  // dropped. The echo shows that the script went on and that each stream has its own limit.
  const auto flood = must(run(shell("head -c 50000000 /dev/zero >&2; echo end")));
  EXPECT_EQ(flood.standard_error.size(), 65'536u);
  EXPECT_EQ(flood.standard_output, "end\n");
  EXPECT_TRUE(flood.truncated);

  config_.max_output_bytes = 3;
  // Reaching the limit already counts as truncated: with a limit of 3, two bytes are whole and
  // three are not.
  EXPECT_FALSE(must(run(shell("printf ab"))).truncated);
  EXPECT_TRUE(must(run(shell("printf abc"))).truncated);
  // The é takes two bytes, so three bytes keep ab and half of it, and the half turns into U+FFFD.
  EXPECT_EQ(must(run(shell("printf abé"))).standard_output, "ab\uFFFD");
}

TEST_F(LocalSandbox, AProcessLeftHoldingTheOutputDelaysNothingAndLivesOn) {
  // The job waits for a file that is only made once the run has returned.
  const auto result =
      must(run(shell("(until [ -e go ] || [ ! -e sub ]; do sleep 0.05; done; touch alive) & echo hi")));
  EXPECT_EQ(result.standard_output, "hi\n");

  // This file lets the job leave its loop, and alive then proves that it outlived the run. The
  // loop also ends when sub is gone, so no job stays behind if the test stops early.
  test::write_file(home_ / "ws/go", "");
  EXPECT_TRUE(test::eventually([&] { return exists(home_ / "ws/alive"); }));
}

TEST_F(LocalSandbox, TheTimeOutHoldsAgainstAProcessThatLeftTheGroupAndAgainstEndlessOutput) {
  // setsid puts the job in a session of its own, out of reach of a signal to the command's group,
  // while it still holds the output open. The run must return at the limit and not wait for that
  // output to close.
  config_.timeout = 300ms;

  // The job holds the output until the test's folder is gone.
  EXPECT_EQ(error_of(run(shell("setsid sh -c 'while [ -e sub ]; do sleep 0.05; done' & sleep 600"))),
            "command timed out after 300 ms");
  // Output is always ready here, so the deadline has to be checked between reads and not only
  // while waiting.
  EXPECT_EQ(error_of(run({.program = "yes"})), "command timed out after 300 ms");
}

TEST_F(LocalSandbox, QuittingEndsARunningCommand) {
  std::stop_source quit;
  config_.stopping = quit.get_token();
  // Waiting for the file makes sure that the stop meets a running command and not one still to be
  // started. The thread is declared last, so it is joined before quit is destroyed.
  const std::jthread quitter([&] {
    EXPECT_TRUE(test::eventually([&] { return exists(home_ / "ws/started"); }));
    quit.request_stop();
  });

  EXPECT_EQ(error_of(run(shell("touch started; sleep 600"))),
            "command execution failed: the application is quitting");
}

TEST(CommandRequest, IsReadFromAToolCallsArguments) {
  const auto read = [](std::string_view text) { return read_command_request(test::parse_json(text)); };

  const auto full = must(read(R"({"program":"ls","args":["-l",""],"workdir":"sub"})"));
  EXPECT_EQ(full.program, "ls");
  EXPECT_THAT(full.args, testing::ElementsAre("-l", ""));
  EXPECT_EQ(full.workdir, "sub");
  // A workdir of the wrong type reads as absent, while a wrong program or args is an error.
  EXPECT_EQ(must(read(R"({"program":"ls","workdir":1})")).workdir, std::nullopt);

  for (const auto& [text, error] :
       {std::pair{R"({"program":1})", "missing string argument: program"},
        {R"("ls")", "missing string argument: program"},
        {R"({"program":"ls","args":null})", "argument 'args' must be an array of strings"},
        {R"({"program":"ls","args":["a",1]})", "argument 'args' must contain only strings"}}) {
    EXPECT_EQ(error_of(read(text)), "invalid tool arguments: "s + error);
  }
}

}  // namespace
}  // namespace tavix::core

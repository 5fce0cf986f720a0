/*
 * Runs real programs, mostly small shell scripts, to pin down what a child inherits, how start
 * failures are reported, how pipes are served and when a wait ends. Most cases go through run(),
 * which gives the collected output and the ending; the last one drives a Child by hand through its
 * input pipe and a LineReader. Several scripts print facts about their own process, which the
 * expectations then compare.
 */
#include <thread>

#include <fcntl.h>

#include <tavix/base/text.h>
#include <tavix/os/process.h>
#include <tavix/testing/paths.h>
#include <tavix/testing/processes.h>
#include <tavix/testing/testing.h>

namespace tavix::os {
namespace {

using test::must;

Command shell(std::string script) {
  return {.program = "sh", .arguments = {"-c", std::move(script)}};
}

using test::is_running;

TEST(Process, GetsExactlyWhatItWasGiven) {
  const test::TempFolder folder;
  const Descriptor inheritable(open("/dev/null", O_RDONLY));
  ignore_broken_pipes();
  // With sh -c the first extra argument becomes $0 and the second $1, so "$(a b)" must be printed
  // literally. HOME must come out empty because the given environment replaces the parent's.
  // Listing /proc/$$/fd shows the shell's own descriptors, where the one opened above must not
  // appear.
  auto command =
      shell(R"sh(echo "$1|$ONLY|$HOME|$(pwd)"; ls /proc/$$/fd; grep SigIgn /proc/$$/status >&2; exit 3)sh");
  command.arguments.insert(command.arguments.end(), {"name", "$(a b)"});
  command.working_folder = folder.path();
  command.environment = Environment{{"ONLY", "this"}};

  const auto result = must(run(command));
  EXPECT_EQ(result.output, "$(a b)|this||" + folder.path().string() + "\n0\n1\n2\n");
  // SigIgn is a hex mask with signal n at bit n-1. SIGPIPE is 13, so a child that inherited it as
  // ignored would show a mask ending in 1000.
  EXPECT_THAT(result.errors, testing::EndsWith("0000000\n"));
  EXPECT_EQ(result.exit_code, 3);
  // Death by a signal is reported as 128 plus its number: SIGTERM is 15, which gives 143.
  EXPECT_EQ(must(run(shell("kill -TERM $$"))).exit_code, 143);
}

TEST(Process, ReportsWhyItCannotStart) {
  const std::pair<Command, std::errc> cases[] = {
      {{.program = "no-such-program"}, std::errc::no_such_file_or_directory},
      {{.program = "/etc/passwd"}, std::errc::permission_denied},
      {{.program = "true", .working_folder = "/no/such/folder"}, std::errc::no_such_file_or_directory},
      {{.program = "true", .arguments = {std::string("a\0b", 3)}}, std::errc::invalid_argument},
  };
  for (const auto& [command, kind] : cases) {
    const auto child = Child::start(command);
    ASSERT_FALSE(child);
    EXPECT_EQ(child.error().kind(), kind);
  }
}

TEST(Process, ServesAllPipesAtOnceAndBoundsWhatItKeeps) {
  const std::string input(4'000'000, 'x');
  // tee writes the 4 MB to both pipes while it is still reading. A pipe holds far less, so sending
  // the whole input before reading any output would deadlock.
  const auto result = must(run(shell("tee /dev/stderr"), {.input = input, .max_output_size = 1000}));
  EXPECT_TRUE(result.succeeded() && result.output_cut && result.errors_cut);
  EXPECT_EQ(result.output.size(), 1000U);
  // The program exits without reading its input; the unfinished write must not turn its success
  // into a failure.
  EXPECT_TRUE(must(run({.program = "true"}, {.input = input})).succeeded());
}

TEST(Process, NeitherATimeOutNorAHeldPipeLeavesAnythingRunning) {
  EXPECT_EQ(must(run(shell("yes"), {.wait = Wait::at_most(50ms), .max_output_size = 10})).ending,
            RunOutput::Ending::TimedOut);

  // The background sleep inherits the output pipe and keeps it open after the shell exits. The
  // output is its process id, which is then polled until it is gone.
  const auto result = must(run(shell("sleep 600 & echo $!")));
  EXPECT_TRUE(result.succeeded());
  EXPECT_TRUE(test::eventually([&] { return !is_running(result.output); }));
}

TEST(Process, OutlivesTheThreadThatStartedItAndAStopEndsARead) {
  std::optional<Child> child;
  std::jthread([&] { child.emplace(must(Child::start({.program = "cat", .input = Stream::Pipe}))); }).join();
  LineReader lines(child->output(), 8);
  must(child->input().write_all("alive\n"));
  EXPECT_EQ(must(lines.next(Wait::at_most(test::patience))), "alive");

  std::jthread reader([&](std::stop_token stop) {
    EXPECT_EQ(lines.next(Wait::until_stopped(stop)).error().kind(), std::errc::operation_canceled);
  });
  reader.request_stop();
  reader.join();

  // 13 bytes without a line end exceed the reader's limit of 8.
  must(child->input().write_all("much too long"));
  EXPECT_EQ(lines.next(Wait::at_most(test::patience)).error().kind(), std::errc::message_size);
}

}  // namespace
}  // namespace tavix::os

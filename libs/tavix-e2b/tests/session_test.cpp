// Sessions against cloud_server.mjs, whose Connect side is not ours.
#include <tavix/e2b/session.h>
#include <tavix/os/process.h>
#include <tavix/testing/paths.h>
#include <tavix/testing/testing.h>

namespace tavix::e2b {
namespace {

using test::error_of;
using test::must;
using testing::HasSubstr;

class SessionTest : public testing::Test {
 protected:
  // The service and the sandbox are both played by the one server. The default key is the one the
  // server was started with, so another key is refused.
  E2bClient client(std::string api_key = "secret") const {
    return {http,
            {.api_key = std::move(api_key), .api_url = url, .default_domain = "e2b.test", .envd_url = url}};
  }

  // Looks again until the command appears or the wait runs out, as the log may be written after
  // the call that caused it has returned.
  bool desktop_ran(std::string_view command) const {
    return test::eventually(
        [&] { return test::read_file(folder / "sandbox1/desktop.log").contains(command); });
  }

  // The order of these members matters: the server is given the folder's path, the URL is read
  // from the server's output, and the session needs the URL. Destruction runs backwards, so the
  // session goes while its server still exists.
  test::TempFolder folder;
  os::Child server = must(os::Child::start(
      {.program = test::node_path(),
       .arguments = {test::source_path("libs/tavix-e2b/tests/cloud_server.mjs"), folder.path(), "secret"},
       .input = os::Stream::Pipe,
       .errors = os::Stream::Inherit}));
  // The first line the server prints is its port. Reading it also holds the test back until the
  // server has come that far.
  std::string url = "http://127.0.0.1:" +
                    must(os::LineReader(server.output(), 100).next(Wait::at_most(test::patience))).value();
  net::HttpClient http;
  std::shared_ptr<E2bSession> session = must(E2bSession::create(client(), {}));
};

TEST_F(SessionTest, RunsCommandsAndBoundsTheirOutput) {
  // printf repeats its format for each argument left, hence two pairs of brackets. The quote, the
  // dollar sign and the empty argument must all arrive untouched by a shell.
  const auto quoted = must(session->run_command({"printf", {"[%s]", "it's $HOME", ""}}));
  EXPECT_EQ(quoted.standard_output, "[it's $HOME][]");
  EXPECT_EQ(quoted.exit_code, 0);
  EXPECT_TRUE(quoted.success && !quoted.truncated);

  // The script's printf turns \377 into the byte FF, which is not UTF-8 and comes back as U+FFFD.
  // The third field of the command is its working folder, taken from the workspace.
  must(session->write_file("src/script", "pwd; printf 'a\\377' >&2; exit 3"));
  const auto failed = must(session->run_command({"sh", {"script"}, "src"}));
  EXPECT_THAT(failed.standard_output, testing::EndsWith("/home/user/tavix/src\n"));
  EXPECT_EQ(failed.standard_error, "a\uFFFD");
  EXPECT_EQ(failed.exit_code, 3);
  EXPECT_FALSE(failed.success);

  // 9M is 9437184 bytes, of which the first 8388608 are kept. The rest is dropped without ending
  // the command, so it still succeeds.
  const auto flood = must(session->run_command({"head", {"-c", "9M", "/dev/zero"}}));
  EXPECT_EQ(flood.standard_output.size(), 8 << 20);
  EXPECT_TRUE(flood.success && flood.truncated);
}

TEST_F(SessionTest, MovesAndListsFiles) {
  // Four characters but five bytes: the result counts bytes.
  EXPECT_EQ(must(session->write_file("a b&é.txt", "café")), 5);
  EXPECT_EQ(must(session->read_file("/home/user/tavix/a b&é.txt")), "café");
  // Writing takes any bytes, but reading refuses what is not UTF-8, where a command's output would
  // have it replaced.
  must(session->write_file(".binary", "\xff"));
  EXPECT_EQ(error_of(session->read_file(".binary")), "filesystem error: .binary: invalid utf-8");
  EXPECT_EQ(error_of(session->read_file("missing")), "filesystem error: not found: ENOENT");

  EXPECT_THAT(must(session->list_dir("")), testing::UnorderedElementsAre(".binary", "a b&é.txt"));
  // Only the start of the message is compared, since the wording after "ls: " differs between
  // systems.
  EXPECT_THAT(error_of(session->list_dir("missing")), HasSubstr("filesystem error: missing: ls: "));
}

TEST_F(SessionTest, StartsAndDrivesTheDesktop) {
  // No desktop call comes before this: creating the session is enough to start it.
  EXPECT_TRUE(desktop_ran("novnc_proxy --vnc localhost:5900 --listen 6080"));
  // Text that begins with a dash would be taken for an option without the "--" before it. The
  // newline in the expected line shows that nothing follows the text.
  must(session->keyboard(core::TypeText{"-h it's"}));
  EXPECT_TRUE(desktop_ran("xdotool type --clearmodifiers --delay 12 -- -h it's\n"));
  EXPECT_EQ(must(session->screenshot()).width, 1920);
}

TEST_F(SessionTest, PausesReconnectsAndShutsDown) {
  must(session->write_file("note", "kept"));
  must(session->pause());
  // The two calls fail by different routes, one inside the command protocol and one with an HTTP
  // status, but both are reported as a failed command.
  EXPECT_EQ(error_of(session->run_command({"true"})),
            "command execution failed: e2b protocol error: sandbox is not running");
  EXPECT_EQ(error_of(session->read_file("note")),
            "command execution failed: e2b 502: sandbox is not running");
  must(session->resume());
  EXPECT_EQ(must(session->read_file("note")), "kept");

  const auto reconnect = [&](const std::string& key) {
    return E2bSession::connect(client(key), {}, session->sandbox_id(), session->domain());
  };
  // Paused again, so that connecting by id has to wake the sandbox without a call to resume().
  must(session->pause());
  EXPECT_EQ(must(must(reconnect("secret"))->read_file("note")), "kept");
  EXPECT_EQ(error_of(reconnect("wrong")),
            "failed to acquire the sandbox: e2b api error 401: invalid API key");
  must(session->shutdown());
  EXPECT_EQ(error_of(reconnect("secret")),
            "failed to acquire the sandbox: e2b api error 404: no such sandbox");
}

TEST(CloudPaths, StayInsideTheWorkspace) {
  // Spaces around a path, doubled slashes and "." parts vanish, and an absolute path is accepted
  // when it lies in the workspace.
  const std::pair<std::string, std::string> allowed[] = {
      {"", ""}, {" ./a//b/./c ", "/a/b/c"}, {"/home/user/tavix/", ""}, {"//home//user/tavix/x", "/x"}};
  for (const auto& [path, rest] : allowed)
    EXPECT_EQ(must(E2bSession::resolve_path(path)), "/home/user/tavix" + rest);
  // "/home/user/tavixx" begins with the workspace's letters but is another folder, so whole path
  // parts must be compared. " a/../b" would end up inside and is refused all the same. The error
  // quotes the path untrimmed.
  for (const std::string path : {"/", "/etc/passwd", "/home/user/tavixx", " a/../b"}) {
    EXPECT_EQ(error_of(E2bSession::resolve_path(path)), "path escapes workspace: " + path);
  }
}

}  // namespace
}  // namespace tavix::e2b

/*
 * Runs the built programs against each other, and takes the place of one of them where a peer has
 * to misbehave. XDG_DATA_HOME leads the fixture and the processes it starts to a temporary folder.
 * Where the test itself talks to the companion, its own binary is paired as the client. Outcomes
 * are compared as exact strings of exit code and printed text, and afterwards the folder may hold
 * nothing but the pairing.
 */
#include <csignal>
#include <thread>

#include <tavix/base/encoding.h>
#include <tavix/os/process.h>
#include <tavix/testing/signer.h>
#include <tavix/testing/testing.h>

#include "skerv/modes.h"
#include "skerv/observation.h"
#include "skerv/pipe.h"
#include "x_display.h"

namespace tavix::skerv {
namespace {

namespace fs = std::filesystem;
using test::error_of;
using test::must;

// Passes is_session_id. Being fixed, it lets a test know the socket's name beforehand.
const std::string session_id(32, 'A');
const std::string session_failed = "1 Skerv session failed, was cancelled or rejected the peer\n";
const std::string no_observation = "1 Skerv did not return an authenticated observation for this window\n";
const auto desktop = test::program_path("tavix-desktop");
const auto companion = test::program_path("skerv-windows");

// Raw bytes, as TrustedImage wants them; the command line needs encode_hex around them.
std::string digest_of(const os::Path& file) {
  return must(os::digest_file(must(os::open_regular_file(file)), crypto::Hash::Sha256));
}

// The exit code, then all that was printed.
std::string outcome_of(const os::Path& program, std::vector<std::string> arguments,
                       std::optional<os::Environment> environment = {}) {
  const auto result = must(os::run(
      {.program = program, .arguments = std::move(arguments), .environment = std::move(environment)}));
  // A silent success is therefore "0 ", with the space.
  return fmt::format("{} {}{}", result.exit_code, result.output, result.errors);
}

// For a child that is already running. Only its standard error is read, once it has ended.
std::string outcome_of(os::Child& child) {
  const int code = must(child.wait(Wait::at_most(test::patience)));
  return fmt::format("{} {}", code, must(child.errors().read_some()));
}

class Companion : public testing::Test {
 protected:
  Companion() {
    setenv("XDG_DATA_HOME", home.path().c_str(), 1);  // NOLINT(concurrency-mt-unsafe): no other thread yet
  }

  // Neither a socket nor a database, whatever happened.
  void TearDown() override {
    for (const auto& entry : fs::recursive_directory_iterator(home.path())) {
      EXPECT_THAT(entry.path().filename().string(), testing::AnyOf("com.tavix.desktop", "skerv-pairing-v1"));
    }
  }

  // The order matters: the companion checks its client against the first digest, and the desktop
  // program checks the companion against the second. A failed ASSERT leaves only this helper, not
  // the test that called it.
  static void pair(const os::Path& client, const os::Path& server) {
    ASSERT_EQ(
        outcome_of(desktop, {"--skerv-pair", encode_hex(digest_of(client)), encode_hex(digest_of(server))}),
        "0 ");
  }

  os::Child start_waiting_companion() {
    auto child = must(os::Child::start({.program = companion, .arguments = {session_id}}));
    // The name appears with bind, slightly before listen. A connection refused in that gap is
    // tried again by connect_to_server.
    EXPECT_TRUE(test::eventually([&] { return exists(folder / ("tavix-skerv-" + session_id)); }));
    return child;
  }

  // Declared before `folder`, whose initializer uses it.
  test::TempFolder home;
  os::Path folder = home / "com.tavix.desktop";
  os::Path this_test = must(os::own_executable());
};

TEST_F(Companion, NamesTheOwnerOfAVisibleTopLevelWindowOnly) {
  test::XDisplay display;
  const auto observe = [](std::uint64_t window) {
    return outcome_of(desktop, {"--skerv-observe", std::to_string(window)});
  };
  pair(desktop, companion);
  // The window claims to belong to process 1, but the answer has to be this test's own id, so the
  // claim must not be believed.
  const auto window = display.show_window_claiming_process(1);
  EXPECT_EQ(observe(window), fmt::format("0 {}\n", getpid()));
  EXPECT_EQ(observe(display.show_child_of(window)), no_observation);
  display.hide(window);
  EXPECT_EQ(observe(window), no_observation);
  display.destroy(window);
  EXPECT_EQ(observe(window), no_observation);

  EXPECT_EQ(outcome_of(desktop, {"--skerv-unpair"}), "0 ");
  // The missing pairing is reported before a companion is started, so it does not matter that the
  // window is gone.
  EXPECT_EQ(observe(window), "1 Skerv pairing is unavailable. Run --skerv-pair.\n");
}

TEST_F(Companion, RefusesBadArgumentsAndDamagedPairings) {
  // Well formed as a digest, so only its length or its place in a file can make it wrong below.
  const std::string digits(64, 'F');
  // The id beginning with "../" has 3 + 29 = 32 characters, so it is refused for what it contains
  // and not for its length. Likewise `digits + "0"` fails by a single digit too many.
  const std::tuple<os::Path, std::vector<std::string>, std::string> calls[] = {
      {desktop,
       {"--skerv-pair", digits},
       "Usage: tavix-desktop --skerv-pair <signed-tavix-sha256> <signed-skerv-sha256>"},
      {desktop, {"--skerv-pair", digits + "0", digits}, "Invalid Tavix SHA-256"},
      {desktop, {"--skerv-pair", digits, "f"}, "Invalid Skerv SHA-256"},
      {desktop, {"--skerv-unpair", "x"}, "Usage: tavix-desktop --skerv-unpair"},
      {desktop, {"--skerv-observe"}, "Usage: tavix-desktop --skerv-observe <decimal-hwnd>"},
      {desktop, {"--skerv-observe", "0x10"}, "Invalid window handle"},
      {companion, {}, "Usage: skerv-windows <session-id>"},
      {companion, {"../" + std::string(29, 'a')}, "Invalid session ID"},
      {test::program_path("tavix-browser-host"),
       {"x"},
       "the browser bridge is not available on this platform yet"},
  };
  for (const auto& [program, arguments, sentence] : calls)
    EXPECT_EQ(outcome_of(program, arguments), "1 " + sentence + '\n');

  // In turn: 129 bytes, as the last line end is missing; 132, with "\r\n" twice; 131, with a
  // letter too many; and 130, the right size but neither two lines nor hexadecimal.
  for (const auto& content : {digits + '\n' + digits, digits + "\r\n" + digits + "\r\n",
                              digits + '\n' + digits + "\nx", std::string(130, 'g')}) {
    test::write_file(folder / "skerv-pairing-v1", content);
    EXPECT_EQ(outcome_of(companion, {session_id}), "1 Invalid Skerv pairing. Run --skerv-pair again.\n");
  }
  // These are 130 bytes and are accepted. The sentence expected below comes from the later check
  // of the companion, which shows that the pairing was read and that "+1" was taken as a window.
  test::write_file(folder / "skerv-pairing-v1", digits + "\r\n" + digits);
  EXPECT_EQ(outcome_of(desktop, {"--skerv-observe", "+1"}),
            "1 The installed Skerv companion does not match the signed pairing\n");

  // Without a data folder that can be named, and with a pairing file that can be neither replaced nor
  // removed.
  const os::Environment nowhere{{"XDG_DATA_HOME", "relative"}};
  // Pairing, observing and the companion pass on the sentence of pairing_folder; unpairing
  // replaces it with its own.
  const std::tuple<os::Path, std::vector<std::string>, std::string> homeless[] = {
      {desktop, {"--skerv-pair", digits, digits}, "Local AppData is unavailable"},
      {desktop, {"--skerv-observe", "1"}, "Local AppData is unavailable"},
      {companion, {session_id}, "Local AppData is unavailable"},
      {desktop, {"--skerv-unpair"}, "Could not remove Skerv pairing"},
  };
  for (const auto& [program, arguments, sentence] : homeless)
    EXPECT_EQ(outcome_of(program, arguments, nowhere), "1 " + sentence + '\n');
  fs::remove(folder / "skerv-pairing-v1");
  // A directory in the file's place can be neither replaced by a file nor removed as one.
  fs::create_directory(folder / "skerv-pairing-v1");
  EXPECT_EQ(outcome_of(desktop, {"--skerv-pair", digits, digits}), "1 Could not save Skerv pairing\n");
  EXPECT_EQ(outcome_of(desktop, {"--skerv-unpair"}), "1 Could not remove Skerv pairing\n");
  fs::remove(folder / "skerv-pairing-v1");
}

TEST_F(Companion, WithAKeyOnlyASignedCompanionRuns) {
  test::XDisplay display;
  const test::TempFolder installation;
  // A copy, so that a signature can be put beside it.
  const auto copy = installation / "skerv-windows";
  fs::copy_file(companion, copy);
  // observe_through runs inside this test, so the companion will find this binary at the other end
  // and not the desktop program.
  pair(this_test, copy);
  const test::Signer publisher;
  const auto window = display.show_window_claiming_process(1);
  const auto observe = [&] {
    return observe_through(copy, {digest_of(copy), publisher.public_key()}, window, {});
  };

  // No signature, one by another key, and one by the right key for other content. The digest is
  // right each time, so only the signature can cause the refusal.
  for (const auto& signature :
       {std::string(), test::Signer().sign(test::read_file(copy)), publisher.sign("another file")}) {
    test::write_file(installation / "skerv-windows.minisig", signature);
    EXPECT_EQ(error_of(observe()), "The installed Skerv companion does not match the signed pairing");
  }
  test::write_file(installation / "skerv-windows.minisig", publisher.sign(test::read_file(copy)));
  EXPECT_EQ(must(observe()), getpid());
}

TEST_F(Companion, AnImpostorOnEitherEndLearnsNothing) {
  pair(desktop, companion);
  auto server = start_waiting_companion();
  const auto pipe = must(connect_to_server(session_id, {}));
  // The companion expects the desktop program and may already have closed the pipe, so this may
  // fail. What counts is that no reply follows.
  send_message(pipe, std::string(16, '\1'), {}).ignore();
  EXPECT_FALSE(receive_message(pipe, 8, {}));
  EXPECT_EQ(outcome_of(server), session_failed);

  // Both ends are now this process. The server's check of its client would pass, but the client
  // expects the companion's digest and leaves without sending a request, so the server fails as
  // well and 42 is not handed out.
  const std::jthread impostor([&] {
    EXPECT_FALSE(
        serve_observation(session_id, {digest_of(this_test)}, [](std::uint64_t) { return 42U; }, {}));
  });
  EXPECT_EQ(error_of(skerv_observe_client(session_id, 1, {digest_of(companion)}, {})),
            "not the paired program");
}

TEST_F(Companion, AnswersAnUnknownRequestWithNoOwnerAndEndsWellOnlyWhenAcknowledged) {
  pair(this_test, companion);
  // Bytes 0 to 7 hold window 1 and bytes 8 to 15 hold code 2, both little-endian.
  std::string unknown_request(16, '\0');
  unknown_request[0] = 1;
  unknown_request[8] = 2;
  // The two rounds differ only in the last byte, so the companion's exit code depends on it alone.
  for (const char acknowledgement : {'\1', '\0'}) {
    auto server = start_waiting_companion();
    const auto pipe = must(connect_to_server(session_id, {}));
    must(send_message(pipe, unknown_request, {}));
    // Code 1, then process id 0. The length is given because the text contains zero bytes, at
    // which it would otherwise end.
    EXPECT_EQ(must(receive_message(pipe, 8, {})), std::string("\1\0\0\0\0\0\0\0", 8));
    must(send_message(pipe, std::string(1, acknowledgement), {}));
    EXPECT_EQ(outcome_of(server), acknowledgement == 1 ? "0 " : session_failed);
  }
}

TEST_F(Companion, GivesUpOnAStalledClientATakenNameOrASignal) {
  pair(this_test, companion);
  auto interrupted = start_waiting_companion();
  // The second companion cannot bind the name and gives up. The first has to be still there
  // afterwards, and must turn SIGINT into an ordinary failure with its sentence.
  EXPECT_EQ(outcome_of(companion, {session_id}), session_failed);
  kill(interrupted.id(), SIGINT);
  EXPECT_EQ(outcome_of(interrupted), session_failed);

  auto server = start_waiting_companion();
  // Kept in a variable so that the connection stays open: the companion must give up by its own
  // time limit, not because the client has left.
  const auto silent_client = must(connect_to_server(session_id, {}));
  EXPECT_EQ(outcome_of(server), session_failed);
}

TEST_F(Companion, AStalledCompanionIsEnded) {
  const test::TempFolder installation;
  const auto stalling = installation / "skerv-windows";
  // The desktop program looks for the companion beside its own executable, so both have to be in
  // this folder.
  fs::copy_file(desktop, installation / "tavix-desktop");
  // The shell writes its process id and then becomes `sleep` through exec, which keeps that id. It
  // never opens a socket, so the client's attempts to connect run out of time.
  must(os::replace_file(
      stalling, fmt::format("#!/bin/sh\nprintf $$ >{}; exec sleep 600\n", (installation / "id").string()),
      os::private_program_mode));
  pair(desktop, stalling);
  EXPECT_EQ(outcome_of(installation / "tavix-desktop", {"--skerv-observe", "1"}), no_observation);
  // A process that has ended but was not waited for would still have its entry in /proc, so this
  // shows that it was ended and reaped.
  EXPECT_FALSE(fs::exists("/proc/" + test::read_file(installation / "id")));
}

}  // namespace
}  // namespace tavix::skerv

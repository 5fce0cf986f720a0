// Turns on a cloud sandbox, and on a local VM that cannot be had. tests/browser has those on the real guest.
#include <tavix/os/process.h>
#include <tavix/testing/certificate.h>
#include <tavix/testing/testing.h>

#include "chat_store/bots.h"
#include "support/chat_driver.h"

namespace tavix::test {
namespace {

using json::Array;
using json::Object;
using testing::HasSubstr;
using testing::IsEmpty;

class ComputerTurns : public testing::Test, protected ChatDriver {
 protected:
  void choose(std::string_view provider) {
    driver.ok("chat_bot_provider_set", {{"botId", bot}, {"provider", provider}});
  }

  // The model is never asked, so nothing can have run on the host instead.
  std::string failure_of_a_turn() {
    send(thread, "Work");
    auto error = next_event("chat://error", thread)["message"].string_or();
    EXPECT_THAT(model.requests(), IsEmpty());
    return error;
  }

  // Has to come before thread, whose initializer reads it, as members are built in the order of
  // their declaration.
  const std::string bot = new_bot();
  const std::string thread = new_thread(bot);
};

TEST_F(ComputerTurns, WithoutTheImageOrQemuTheStatusAndTheTurnSaySo) {
  choose("vm");
  EXPECT_EQ(driver.ok("chat_vm_status")["runtimeInstalled"], false);
  const std::string prefix = "could not start the local microVM: failed to acquire the sandbox: ";
  EXPECT_THAT(failure_of_a_turn(), testing::StartsWith(prefix + "the local VM runtime is not installed"));

  // With PATH cut down to the home folder, the search for QEMU fails once the restart applies it.
  // The image is still missing, so the changed message shows that QEMU is looked for first, and
  // that the expectation above needs a machine with QEMU installed.
  driver.options.environment["PATH"] = driver.home();
  driver.restart();
  EXPECT_EQ(failure_of_a_turn(),
            prefix + "qemu-system-x86_64 was not found; install the package qemu-system-x86");
  EXPECT_THAT(driver.payloads("chat://desktop"), IsEmpty());
}

class CloudTurns : public ComputerTurns {
 protected:
  // The base class has already started the program, so the network options set here need the
  // restart to take effect. The key stored afterwards has to equal the one passed to the service.
  CloudTurns() {
    const auto line = must(os::LineReader(service.output(), 100).next(Wait::at_most(patience)));
    auto& network = driver.options.network;
    network.ca_file = certificate.file();
    for (const auto* host : {"api.e2b.app", "49983-sandbox1.e2b.app"}) {
      network.connect_to.push_back(
          must(net::ConnectTo::parse(fmt::format("{}:443:127.0.0.1:{}", host, line.value()))));
    }
    driver.restart();
    driver.ok("chat_e2b_key_set", {{"apiKey", "e2b-secret"}});
    choose("e2b");
  }

  std::string use_tool(std::string name, Object arguments) {
    return ask_with_tool(thread, std::move(name), std::move(arguments));
  }

  E2bRef stored() { return must(store->bots().get_bot(bot)).sandbox.e2b; }

  // The service is started with the paths of this folder and of the certificate, so both are
  // declared before it and, destruction running in reverse, outlive it.
  const TempFolder sandboxes;
  const Certificate certificate{{"*.e2b.app"}};
  os::Child service = must(
      os::Child::start({.program = node_path(),
                        .arguments = {source_path("libs/tavix-e2b/tests/cloud_server.mjs"), sandboxes.path(),
                                      "e2b-secret", certificate.file(), certificate.key_file()},
                        .input = os::Stream::Pipe,
                        .errors = os::Stream::Inherit}));
};

TEST_F(CloudTurns, WorkInOneSandboxThatIsPausedBetweenThem) {
  use_tool("filesystem_write_file", {{"path", "note"}, {"content", "in the cloud"}});
  EXPECT_EQ(read_file(sandboxes / "sandbox1/home/user/tavix/note"), "in the cloud");
  EXPECT_EQ(stored(), (E2bRef{"sandbox1", "e2b.app"}));
  EXPECT_TRUE(exists(sandboxes / "sandbox1/paused"));

  // The turn before left the sandbox paused, so finding the note shows that this turn woke the
  // same one.
  EXPECT_THAT(use_tool("computer_run", {{"program", "cat"}, {"args", Array{"note"}}}),
              HasSubstr("in the cloud"));
  EXPECT_THAT(use_tool("computer_screen_capture", {}), HasSubstr(R"("width":1920)"));
  EXPECT_THAT(model.requests().back().dump(), HasSubstr("data:image/png;base64,"));
  EXPECT_EQ(stored().sandbox_id, "sandbox1");
  EXPECT_THAT(driver.log(), testing::Not(HasSubstr("e2b-secret")));
}

TEST_F(CloudTurns, ReplaceASandboxThatIsGoneAndReportARefusedKey) {
  must(store->bots().update_bot_sandbox(bot, [](BotSandbox& sandbox) { sandbox.e2b = {"gone", "e2b.app"}; }));
  driver.ok("chat_e2b_key_set", {{"apiKey", "revoked"}});
  EXPECT_EQ(failure_of_a_turn(),
            "could not start the cloud computer: failed to acquire the sandbox: e2b api error 401: invalid "
            "API key");
  // A refused key does not tell whether the sandbox exists, so the reference has to survive it.
  // The refused turn created nothing, and so the replacement below is the service's first,
  // sandbox1.
  EXPECT_EQ(stored().sandbox_id, "gone");

  driver.ok("chat_e2b_key_set", {{"apiKey", "e2b-secret"}});
  use_tool("filesystem_list_dir", {{"path", "."}});
  EXPECT_EQ(stored().sandbox_id, "sandbox1");
}

// A cloud sandbox cannot end a command, so the turn outlives the removal, which waits for it a while only.
TEST_F(CloudTurns, ATurnThatOutlivesItsBotsRemovalSaysNothingMoreOfItsThread) {
  model.enqueue(ScriptedReply::calling(
      "computer_run", Object{{"program", "sh"}, {"args", Array{"-c", "touch started; /bin/sleep 7"}}}));
  model.enqueue(ScriptedReply::saying("Done"));
  send(thread, "Work");
  ASSERT_TRUE(eventually([&] { return exists(sandboxes / "sandbox1/home/user/tavix/started"); }));
  driver.ok("chat_bot_remove", {{"botId", bot}});
  // The events are counted once the removal has returned, so that those sent until then are not
  // held against the turn.
  EXPECT_THAT(events_after_turns(thread, driver.events().size()), IsEmpty());
}

}  // namespace
}  // namespace tavix::test

/*
 * Checks how a turn gets its computer, a cloud sandbox or a local VM, and how it gives it back.
 * The test class plays both providers and the agent, and they write to one shared log together
 * with the sandbox. A test chooses the kind of computer, runs a turn and compares the log with the
 * expected order. By default the bot's settings change while the computer starts, which shows
 * whether the turn's own write keeps that change.
 */
#include <tavix/base/text.h>

#include "chat_store/settings.h"
#include "turn_fixture.h"

namespace tavix::chat {
namespace {

using Calls = std::vector<std::string>;

// Only pause() leaves a trace, and the other calls succeed with empty values. The log is held by
// reference and must outlive the sandbox.
struct PausableSandbox final : core::SandboxBackend {
  template <typename T = void>
  using Answer = Result<T, core::SandboxError>;

  explicit PausableSandbox(Calls& log) : calls(log) {}

  Answer<core::SandboxResult> run_command(const core::CommandRequest&) override { return {}; }
  Answer<std::string> read_file(std::string_view) override { return {}; }
  Answer<std::uint64_t> write_file(std::string_view, std::string_view) override { return {}; }
  Answer<std::vector<std::string>> list_dir(std::string_view) override { return {}; }
  Answer<> resume() override { return {}; }
  Answer<> shutdown() override { return {}; }
  Answer<> pause() override {
    calls.push_back("pause");
    return {};
  }

  Calls& calls;
};

class Computers : public TurnFixture {
 protected:
  Computers() {
    must(store->settings().set_setting(setting::e2b_api_key, "key"));
    // The one grant makes it visible which settings a turn started with: "with 1" in the log means
    // before the revocation, "with 0" after it.
    must(store->bots().update_bot_sandbox(bot.id,
                                          [](BotSandbox& sandbox) { sandbox.grants = {{"/srv", "ro"}}; }));
    agent = [this](const Input& input) {
      calls.push_back(input.computer ? "run" : "run on the host");
      return core::ExecutionResult();
    };
  }

  Calls calls_of_a_turn() {
    calls.clear();
    // A failed turn is no error here, since the log shows how far it came. run() waits for the
    // turn's end, so a pause or release that came later would be missing.
    run().ignore();
    return calls;
  }
  BotSandbox stored() { return must(store->bots().get_bot(bot.id)).sandbox; }

  Calls calls;
  // The id that create() hands out and the only one that connect() finds. Changing it makes the
  // stored sandbox a lost one.
  std::string live_sandbox = "first";
  // By default, the person revokes the bot's grants.
  std::function<void()> while_starting = [this] {
    // This runs after the turn read the grants and before it stores its computer. The result is
    // ignored because one test blocks all updates of bots.
    store->bots().update_bot_sandbox(bot.id, [](BotSandbox& sandbox) { sandbox.grants.clear(); }).ignore();
  };

 private:
  Result<CloudSandbox> connect(const std::string&, const E2bRef& reference,
                               const core::LocalSandboxConfig&) override {
    calls.push_back("connect " + reference.sandbox_id);
    if (reference.sandbox_id != live_sandbox) return fail("gone");
    return CloudSandbox{reference, {std::make_shared<PausableSandbox>(calls)}};
  }

  Result<CloudSandbox> create(const std::string& key, const core::LocalSandboxConfig&) override {
    calls.push_back("create with " + key);
    while_starting();
    return CloudSandbox{{live_sandbox, "example.test"}, {std::make_shared<PausableSandbox>(calls)}};
  }

  Result<LeasedVm> acquire_thread_vm(const std::string& name,
                                     const core::LocalSandboxConfig& settings) override {
    calls.push_back(fmt::format("acquire '{}' with {}", name, settings.grants.size()));
    while_starting();
    // A shared_ptr calls its deleter even for a null pointer, so "release" is logged when the last
    // copy of the lease goes.
    return LeasedVm{.name = "vm1",
                    .desktop = {.page_url = "/view"},
                    .lease = std::shared_ptr<void>(nullptr, [this](void*) { calls.push_back("release"); })};
  }

  Result<> prune_orphan_vms(std::span<const std::string> names) override {
    calls.push_back("keep " + text::join(names, ","));
    return {};
  }
};

TEST_F(Computers, ACloudSandboxIsResumedOrReplacedAndAlwaysPaused) {
  choose_computer(ComputerKind::E2b);
  EXPECT_THAT(calls_of_a_turn(), ElementsAre("create with key", "run", "pause"));
  // The grants are empty, so storing the sandbox did not bring back the ones revoked meanwhile.
  EXPECT_EQ(stored(), (BotSandbox{.provider = ComputerKind::E2b, .e2b = {"first", "example.test"}}));
  EXPECT_THAT(calls_of_a_turn(), ElementsAre("connect first", "run", "pause"));

  live_sandbox = "second";
  // The id of the replacement can no longer be saved. The turn then fails before the agent runs,
  // but the new sandbox is still paused.
  execute("CREATE TRIGGER full BEFORE UPDATE ON bots BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  EXPECT_THAT(calls_of_a_turn(), ElementsAre("connect first", "create with key", "pause"));
  EXPECT_THAT(messages().back(), HasSubstr("disk full"));
}

TEST_F(Computers, AVmIsRememberedAndItsDesktopRegisteredBeforeItIsAnnounced) {
  choose_computer(ComputerKind::Vm);
  events.listen("chat://desktop", [&](std::string_view, std::string_view) {
    // Had the event come before the registration, the log would say "show nothing".
    calls.push_back("show " + desktops.live_view_url(thread.id).value_or("nothing"));
  });
  EXPECT_THAT(calls_of_a_turn(),
              ElementsAre("acquire '' with 1", "keep vm1", "show /view", "run", "release"));
  EXPECT_EQ(stored(), (BotSandbox{.provider = ComputerKind::Vm, .vm = "vm1"}));

  // A new thread has no VM of its own yet and gets the one stored with the bot. Nothing is pruned
  // this time.
  thread = must(store->threads().create_thread(bot.id, ""));
  EXPECT_THAT(calls_of_a_turn(), ElementsAre("acquire 'vm1' with 0", "show /view", "run", "release"));
  EXPECT_EQ(count("threads WHERE vm_ref = 'vm1'"), 2);

  desktops.remove(thread.id);
  EXPECT_EQ(desktops.live_view_url(thread.id), std::nullopt);
}

TEST_F(Computers, NoVmIsPrunedWhenTheReferencesCannotBeRead) {
  choose_computer(ComputerKind::Vm);
  // With the column renamed, the list of VMs in use cannot be read. Pruning by an incomplete list
  // could take a used VM for an orphan, so "keep" must be missing while the turn itself goes on.
  while_starting = [&] { execute("ALTER TABLE threads RENAME COLUMN vm_ref TO unreadable"); };
  EXPECT_THAT(calls_of_a_turn(), ElementsAre("acquire '' with 1", "run", "release"));
}

}  // namespace
}  // namespace tavix::chat

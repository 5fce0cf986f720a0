/*
 * Provides the base class for tests that run real turns while the test plays the agent. start()
 * passes a request to Turns, which calls back into the fixture for the agent and the computers and
 * into FixturePlugs for everything optional. A test changes behaviour by setting `agent`, by
 * pointing a plug at itself, or by overriding the computer methods. run() blocks until the turn
 * has ended, so the messages and events can be compared right after it.
 */
#pragma once

#include <atomic>
#include <functional>

#include <tavix/base/mutex.h>
#include <tavix/net/http.h>

#include "approval/approval_broker.h"
#include "chat/computers.h"
#include "chat/model_connector.h"
#include "chat/turns.h"
#include "chat_store/testing/store_fixture.h"
#include "chat_store/threads.h"
#include "ipc/event_bus.h"
#include "support/scripted_model.h"

namespace tavix::chat {

using test::error_of;
using test::must;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// The plugs of the fixture's turns. A test points one at itself before it starts a turn that needs it.
struct FixturePlugs final : ChatGptSignIn, TurnMail, MissionCheckpoints, TeamMemory, MissionNotifier {
  Result<std::shared_ptr<ChatGptAuthorization>> authorize(const ChatGptConnection& connection) override {
    return chatgpt->authorize(connection);
  }
  Result<EmailMissionTools> email_mission_tools(const std::string& bot_id, TriggeringMail mail,
                                                agent_bridge::ActivitySink activity,
                                                std::stop_token cancel) override {
    // The parameter `mail` hides the member of the same name, hence the `this->`.
    return this->mail->email_mission_tools(bot_id, mail, std::move(activity), std::move(cancel));
  }
  Result<std::vector<std::string>> mail_recipients(const std::string& bot_id) override {
    return mail->mail_recipients(bot_id);
  }
  std::shared_ptr<core::CheckpointStore> checkpoint_store(const std::string& thread_id, bool scheduled,
                                                          std::stop_token stop) override {
    return missions->checkpoint_store(thread_id, scheduled, std::move(stop));
  }
  std::string read_team_memory(std::string_view team_id) override {
    return team_memory->read_team_memory(team_id);
  }
  void mission_completed() override { notifier->mission_completed(); }
  void mission_failed() override { notifier->mission_failed(); }

  AbsentTurnPlugs absent;
  // These pointers own nothing. They are read on each call, so a test can change them after the
  // turns were built, as long as the target outlives the turns that use it.
  ChatGptSignIn* chatgpt = &absent;
  TurnMail* mail = &absent;
  MissionCheckpoints* missions = &absent;
  TeamMemory* team_memory = &absent;
  MissionNotifier* notifier = &absent;
  // Refers to this very object once for each interface, so the struct must not be copied or moved.
  const TurnPlugs bound{*this, *this, *this, *this, *this};
};

// Real turns over a real store, in which the test plays the agent. No computer but the host can be had.
class TurnFixture : public test::StoreFixture, agent_bridge::AgentTurnRunner, CloudComputers, LocalComputers {
 protected:
  using Input = agent_bridge::AgentTurnInput;
  using AgentResult = Result<core::ExecutionResult>;

  TurnFixture();
  ~TurnFixture() override;

  // In `thread`, and with some text, unless the request says otherwise.
  Result<StartedTurn> start(TurnRequest request = {});
  // A request refused at the start fails in must(), so refusals are tested with start(). A turn
  // that started and then failed is returned as its end.
  TurnEnd run(TurnRequest request = {}) { return must(start(std::move(request))).end.get(); }
  // The error that the thread shows after a turn that must fail.
  std::string failure_of(TurnRequest request = {});

  std::vector<std::string> event_names();
  // The texts of all threads, oldest first, with " (failed)" after those marked so.
  std::vector<std::string> messages();
  void choose_computer(ComputerKind kind);

  // Called anew for each turn, on the turn's own thread, so set it before the turn starts. By
  // default it answers "Done".
  std::function<AgentResult(const Input&)> agent = [](const Input&) { return core::ExecutionResult{"Done"}; };
  Bot bot;
  // start() uses whatever thread is here, so a test moves on to another one by assigning it.
  Thread thread;

  test::ScriptedModel model;
  FixturePlugs plugs;
  RunningThreads running;
  DesktopRegistry desktops;
  approval::ApprovalBroker broker;
  ipc::EventBus events;
  Workers workers;
  net::HttpClient http;
  KnownSecrets secrets;
  // Members are built in the order they are declared. The connector and the turns take the ones
  // above by reference and so must stay below them, which also destroys them first.
  ModelConnector models{http, clock, workers, plugs.bound, secrets};
  Turns turns{{*store, models, *this, broker, running, *this, *this, desktops, events, workers, plugs.bound,
               folder.path(), secrets}};

 private:
  AgentResult run_agent_turn(Input input) override { return agent(input); }
  // Private methods can still be overridden, which is how a test class supplies computers of its
  // own.
  Result<CloudSandbox> connect(const std::string&, const E2bRef&, const core::SandboxSettings&) override {
    return fail("no cloud");
  }
  Result<CloudSandbox> create(const std::string&, const core::SandboxSettings&) override {
    return fail("no cloud");
  }
  Result<LeasedVm> acquire_thread_vm(const std::string&, const core::SandboxSettings&) override {
    return fail("no VM");
  }
  Result<> prune_orphan_vms(std::span<const std::string>) override { return {}; }

  Mutex mutex_;
  std::vector<std::string> event_names_ GUARDED_BY(mutex_);
};

}  // namespace tavix::chat

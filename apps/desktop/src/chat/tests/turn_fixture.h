#pragma once

#include <atomic>
#include <functional>
#include <mutex>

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

// Real turns over a real store, in which the test plays the agent. No computer but the host can be had.
class TurnFixture : public test::StoreFixture, agent_bridge::AgentTurnRunner, CloudComputers, LocalComputers {
 protected:
  using Input = agent_bridge::AgentTurnInput;
  using AgentResult = Result<core::ExecutionResult>;

  TurnFixture();
  ~TurnFixture() override;

  // In `thread`, and with some text, unless the request says otherwise.
  Result<StartedTurn> start(TurnRequest request = {});
  TurnEnd run(TurnRequest request = {}) { return must(start(std::move(request))).end.get(); }
  // The error that the thread shows after a turn that must fail.
  std::string failure_of(TurnRequest request = {});

  std::vector<std::string> event_names();
  std::vector<std::string> messages();
  void choose_computer(ComputerKind kind);

  std::function<AgentResult(const Input&)> agent = [](const Input&) { return core::ExecutionResult{"Done"}; };
  Bot bot;
  Thread thread;

  test::ScriptedModel model;
  TurnPlugs plugs;
  RunningThreads running;
  DesktopRegistry desktops;
  approval::ApprovalBroker broker;
  ipc::EventBus events;
  Workers workers;
  net::HttpClient http;
  KnownSecrets secrets;
  ModelConnector models{http, clock, workers, plugs, secrets};
  Turns turns{{*store, models, *this, broker, running, *this, *this, desktops, events, workers, plugs,
               folder.path(), secrets}};

 private:
  AgentResult run_agent_turn(Input input) override { return agent(input); }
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

  std::mutex mutex_;
  std::vector<std::string> event_names_;
};

}  // namespace tavix::chat

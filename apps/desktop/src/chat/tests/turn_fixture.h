#pragma once

#include <atomic>
#include <functional>
#include <mutex>

#include <tavix/net/http.h>

#include "approval/approval_broker.h"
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

// Real turns over a real store, in which the test plays the agent.
class TurnFixture : public test::StoreFixture, agent_bridge::AgentTurnRunner {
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
  ModelConnector models{http, clock, workers, plugs};
  Turns turns{{*store, models, *this, broker, running, desktops, events, workers, plugs, folder.path()}};

 private:
  AgentResult run_agent_turn(Input input) override { return agent(input); }

  std::mutex mutex_;
  std::vector<std::string> event_names_;
};

}  // namespace tavix::chat

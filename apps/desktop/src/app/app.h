#pragma once

#include <functional>
#include <memory>
#include <string>

#include "assembly/host.h"
#include "ipc/command_table.h"
#include "ipc/event_bus.h"

namespace tavix {
class Assembly;
}

namespace tavix::app {

using tavix::Host;

// The whole back end. The host creates it, listens to its events, starts it, dispatches calls from any
// thread, and quits it.
class App {
 public:
  using Reply = std::move_only_function<void(Result<std::string> result_json)>;

  // Opens the data folder and makes every object. Nothing runs yet.
  static Result<std::unique_ptr<App>> create(Host host);
  ~App();

  // Resumes interrupted work and starts the background loops.
  void start();

  // Returns at once; `reply` is called on a worker, exactly once.
  void dispatch(std::string command, json::Value arguments, ipc::Caller caller, Reply reply);

  // Wakes every wait and ends child processes and VMs. Work in progress stores no outcome: the next start
  // repairs it, as after a crash. False when a worker is stuck; the host must then end the process without
  // destroying this object.
  [[nodiscard]] bool quit();

  ipc::EventBus& events();
  const ipc::CommandTable& commands() const;

 private:
  explicit App(std::unique_ptr<Assembly> assembly);

  std::unique_ptr<Assembly> assembly_;
  // Made once the events have been checked: an event defined later is refused when it is emitted.
  ipc::ClosedEventDefinitions closed_events_;
};

}  // namespace tavix::app

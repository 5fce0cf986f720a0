#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <tavix/json/value.h>
#include <tavix/net/network.h>
#include <tavix/os/environment.h>
#include <tavix/testing/paths.h>

namespace tavix::test {

struct DriverOptions {
  std::map<std::string, std::string> settings;
  net::NetworkOptions network;
  // Added to the test's own environment.
  os::Environment environment;
};

struct Event {
  std::string name;
  json::Value payload;
};

// A running tavix-driver with a home folder and a credential file of its own. Any thread may call and wait.
// A wait that outlasts `patience` throws. A failed test prints the driver's log, and a driver that does
// not quit cleanly fails the test.
class Driver {
 public:
  using Filter = std::function<bool(const json::Value& payload)>;

  explicit Driver(DriverOptions options = {});
  ~Driver();

  Result<json::Value> call(std::string_view command, json::Object arguments = {});
  // For a call that must succeed.
  json::Value ok(std::string_view command, json::Object arguments = {});
  // How long such a call takes until its whole answer has arrived, not counting the parsing of it here. No
  // other call may be under way.
  std::chrono::nanoseconds time_to_answer(std::string_view command, json::Object arguments = {});

  // The two halves of call().
  std::int64_t send(std::string_view command, json::Object arguments = {});
  Result<json::Value> await(const json::Value& id);
  void send_line(std::string_view line);

  // Waits for the first such event that no earlier call has taken, and gives its payload.
  json::Value next_event(std::string_view name, const Filter& filter = {});
  // Everything emitted since the last start, in order.
  std::vector<Event> events() const;
  std::vector<json::Value> payloads(std::string_view name) const;

  // Closes its input and waits for its end.
  void quit();
  // As kill -9.
  void kill();
  // Starts again on the same data, after a quit if it still runs. Without waiting for it to be ready, a kill
  // can land in its start-up.
  void restart(bool wait_until_ready = true);

  int process_id() const;
  const os::Path& home() const { return home_.path(); }
  os::Path data_folder() const { return home_ / "data/com.tavix.desktop"; }
  os::Path credential_file() const { return home_ / "credentials.json"; }
  // Of all its runs.
  std::string log() const;
  // Every file of its data folder, its log and the program's events since the last start, as one text:
  // where no secret may be found.
  std::string traces() const;

  // Apply from the next start.
  DriverOptions options;

 private:
  class Run;

  TempFolder home_;
  std::string earlier_logs_;
  std::unique_ptr<Run> run_;
};

}  // namespace tavix::test

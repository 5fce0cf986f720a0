#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>

#include <tavix/base/mutex.h>
#include <tavix/base/workers.h>
#include <tavix/os/descriptor.h>
#include <tavix/vm/runtime.h>

namespace tavix::vm {

// The host's end of the port to guest/agent.py, which describes the frames. A bot is root in its guest, so
// nothing that arrives is trusted, and all that is buffered has a bound.
// Shared by the machine and its processes; safe on any thread.
class AgentLink : public std::enable_shared_from_this<AgentLink> {
 public:
  explicit AgentLink(os::Descriptor port);

  Result<> wait_until_ready(const Wait& wait);
  Result<std::unique_ptr<GuestProcess>> start(const std::vector<std::string>& command);
  Result<> set_clock(Timestamp now);
  Result<> power_off();

 private:
  // Kill reaches the run's process group; End reaches all that the run started, wherever it went.
  enum class Request : std::uint8_t { Start = 1, Input, CloseInput, Kill, SetClock, PowerOff, End };
  enum class Report : std::uint8_t { Ready = 1, Output, ErrorOutput, Exited, Failed };

  class Process;

  struct Inbox {
    std::deque<GuestEvent> events;
    std::size_t size = 0;
    // What reading gives once the events are used up.
    std::optional<Error> end;
    // The program has exited or could not start.
    bool over = false;
  };

  Result<> send(Request request, std::uint32_t run, std::string_view payload = {});
  Result<std::optional<GuestEvent>> next_event(std::uint32_t run, const Wait& wait);
  void forget(std::uint32_t run);

  Result<> write_frames(const std::stop_token& stop);
  Result<> read_frames(const std::stop_token& stop);
  void deliver(Report report, std::uint32_t run, std::string payload);

  const os::Descriptor port_;

  Mutex mutex_;
  std::condition_variable_any changed_;
  bool ready_ GUARDED_BY(mutex_) = false;
  bool ended_ GUARDED_BY(mutex_) = false;
  std::string outbox_ GUARDED_BY(mutex_);
  std::map<std::uint32_t, Inbox> inboxes_ GUARDED_BY(mutex_);
  std::uint32_t last_run_ GUARDED_BY(mutex_) = 0;

  Workers workers_;
};

}  // namespace tavix::vm

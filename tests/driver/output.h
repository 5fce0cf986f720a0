#pragma once

#include <condition_variable>
#include <string>
#include <string_view>
#include <thread>

#include <tavix/base/mutex.h>
#include <tavix/json/value.h>
#include <tavix/os/descriptor.h>

namespace tavix::driver {

// The lines on standard output, whole and in order. Safe on any thread. Lines go out on a thread of their
// own: what piles up while it writes goes out in the next write, so a stream of events costs few writes
// and the thread that emits them never waits for the reader.
class Output {
 public:
  Output();
  // Writes what is still waiting.
  ~Output();

  // Holds lines back until ready() has written the first one.
  void ready();
  void event(std::string_view name, std::string_view payload_json);
  void answer(const json::Value& id, const Result<std::string>& result_json);

 private:
  // Under the lock.
  void add(std::string_view line) REQUIRES(mutex_);
  void write_lines(std::stop_token stop);

  os::Descriptor stream_;
  Mutex mutex_;
  std::condition_variable_any waiting_;
  bool ready_ GUARDED_BY(mutex_) = false;
  bool writing_ GUARDED_BY(mutex_) = false;
  std::string lines_ GUARDED_BY(mutex_);
  std::jthread writer_;
};

}  // namespace tavix::driver

#pragma once

#include <string>
#include <string_view>

#include <tavix/base/mutex.h>
#include <tavix/json/value.h>
#include <tavix/os/descriptor.h>

namespace tavix::driver {

// The lines on standard output, whole and in order. Safe on any thread.
class Output {
 public:
  Output();

  // Holds lines back until ready() has written the first one.
  void ready();
  void event(std::string_view name, std::string_view payload_json);
  void answer(const json::Value& id, const Result<std::string>& result_json);

 private:
  void write_line(std::string line);

  os::Descriptor stream_;
  Mutex mutex_;
  std::optional<std::string> held_back_ GUARDED_BY(mutex_) = std::string();
};

}  // namespace tavix::driver

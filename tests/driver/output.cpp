#include "output.h"

#include <fcntl.h>
#include <unistd.h>

namespace tavix::driver {
namespace {

std::string event_line(std::string_view name, std::string_view payload_json) {
  return fmt::format("{{\"event\":{},\"payload\":{}}}\n", json::Value(name).dump(), payload_json);
}

}  // namespace

// Whatever a library prints goes to the log instead of into the protocol.
Output::Output() : stream_(fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0)) {
  dup2(STDERR_FILENO, STDOUT_FILENO);
}

void Output::ready() {
  const MutexLock lock(mutex_);
  stream_.write_all(event_line("driver://ready", "null") + *std::exchange(held_back_, std::nullopt)).ignore();
}

void Output::event(std::string_view name, std::string_view payload_json) {
  write_line(event_line(name, payload_json));
}

void Output::answer(const json::Value& id, const Result<std::string>& result_json) {
  write_line(result_json ? fmt::format("{{\"id\":{},\"ok\":{}}}\n", id.dump(), *result_json)
                         : fmt::format("{{\"id\":{},\"error\":{}}}\n", id.dump(),
                                       json::Value(result_json.error().message()).dump()));
}

void Output::write_line(std::string line) {
  const MutexLock lock(mutex_);
  if (held_back_) {
    *held_back_ += line;
  } else {
    stream_.write_all(line).ignore();  // The reader has gone; the end of the input follows.
  }
}

}  // namespace tavix::driver

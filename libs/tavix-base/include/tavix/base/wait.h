#pragma once

#include <chrono>
#include <optional>
#include <stop_token>

#include <tavix/base/time.h>

namespace tavix {

// What may end a wait on the outside world: a deadline in real time, a stop request, both or neither.
struct Wait {
  std::optional<std::chrono::steady_clock::time_point> deadline;
  std::stop_token stop;

  static Wait at_most(Duration limit, std::stop_token stop = {});
  static Wait until_stopped(std::stop_token stop);

  bool expired() const;
  bool stopped() const { return stop.stop_requested(); }
  // Nothing without a deadline; never negative.
  std::optional<Duration> remaining() const;
};

// A stop source that also stops when either of two others does: a turn's cancel and the program's quit.
class LinkedStop {
 public:
  explicit LinkedStop(std::stop_token first, std::stop_token second = {});

  std::stop_token token() const { return source_.get_token(); }
  void request_stop() { source_.request_stop(); }

 private:
  struct Forward {
    std::stop_source source;
    void operator()() { source.request_stop(); }
  };

  std::stop_source source_;
  std::stop_callback<Forward> first_;
  std::stop_callback<Forward> second_;
};

}  // namespace tavix

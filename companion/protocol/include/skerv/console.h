// What the companion and the main program's command-line modes share as console programs.
#pragma once

#include <memory>
#include <thread>

#include <tavix/os/descriptor.h>

namespace tavix::skerv {

// Turns SIGINT and SIGTERM into a stop request. Install it before any other thread starts.
class Cancellation {
 public:
  static Result<std::unique_ptr<Cancellation>> install();
  explicit Cancellation(os::Descriptor signals);

  std::stop_token token() const { return source_.get_token(); }

 private:
  os::Descriptor signals_;
  std::stop_source source_;
  std::jthread watcher_;
};

// 0, or 1 after the failure's sentence on standard error.
int exit_code_of(const Result<>& outcome);

}  // namespace tavix::skerv

/*
 * Turns SIGINT and SIGTERM into a stop request through a signalfd and a watching thread, and turns
 * a Result into an exit code.
 */
#include "skerv/console.h"

#include <csignal>
#include <cstdlib>

#include <sys/signalfd.h>

namespace tavix::skerv {

Result<std::unique_ptr<Cancellation>> Cancellation::install() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  os::Descriptor descriptor(signalfd(-1, &signals, SFD_CLOEXEC));
  // A thread inherits this mask only if it starts later; an earlier one could still be killed by
  // the signals.
  if (!descriptor || pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0)
    return fail("Could not initialize cancellation");
  return std::make_unique<Cancellation>(std::move(descriptor));
}

// watcher_ is the last member, so it is stopped and joined before the two that it uses are
// destroyed.
Cancellation::Cancellation(os::Descriptor signals)
    : signals_(std::move(signals)), watcher_([this](std::stop_token finished) {
        if (os::wait_for({signals_.get()}, Wait::until_stopped(std::move(finished)))) source_.request_stop();
      }) {}

int exit_code_of(const Result<>& outcome) {
  if (!outcome) fmt::print(stderr, "{}\n", outcome.error().message());
  return outcome ? EXIT_SUCCESS : EXIT_FAILURE;
}

}  // namespace tavix::skerv

/*
 * Measures how long the driver takes to start, what memory it then holds, and how much processor
 * time it uses when nothing is asked of it.
 */
#include <thread>

#include <tavix/os/process.h>
#include <tavix/testing/testing.h>

#include "figures.h"
#include "support/driver.h"

namespace tavix::bench {
namespace {

using namespace std::chrono_literals;

TEST(StartUp, Driver) {
  test::Driver driver;
  const double empty_program = median_milliseconds_of(9, [] { test::must(os::run({.program = "true"})); });
  // Each run includes ending the previous driver; the floor is starting and finishing a process
  // that does nothing.
  const double ready = median_milliseconds_of(9, [&] {
    driver.kill();
    driver.restart();
  });
  report({"driver: from start to ready", ready, "ms", 100, empty_program});
  report({"driver: memory when ready", resident_mebibytes(driver.process_id()), "MiB", 60});
}

TEST(StartUp, IdleDriver) {
  // Long enough for every loop of a minute to run once.
  constexpr auto idle = 61s;
  test::Driver driver;
  const double before = processor_milliseconds(driver.process_id());
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(idle);
  const double used = processor_milliseconds(driver.process_id()) - before;
  const double elapsed =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  // Divided by the time that really passed, as a sleep may overrun: 610 ms used in 61 s is 1%,
  // just the target.
  report({"driver: left alone, share of one core", 100 * used / elapsed, "%", 1});
}

}  // namespace
}  // namespace tavix::bench

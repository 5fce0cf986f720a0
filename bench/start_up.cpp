#include <thread>

#include <unistd.h>

#include <tavix/base/text.h>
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
  const double ready = median_milliseconds_of(9, [&] {
    driver.kill();
    driver.restart();
  });
  report({"driver: from start to ready", ready, "ms", 100, empty_program});
  report({"driver: memory when ready", resident_mebibytes(driver.process_id()), "MiB", 60});
}

// The user and system time that a process has taken, from /proc/PID/stat.
double processor_seconds(int process_id) {
  const auto stat = test::read_file(fmt::format("/proc/{}/stat", process_id));
  // The name, in brackets, may hold spaces; the fields after it start with the state.
  const auto fields = text::split_whitespace(stat.substr(stat.rfind(')') + 2));
  const auto ticks = text::parse_double(fields[11]).value() + text::parse_double(fields[12]).value();
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

TEST(StartUp, IdleDriver) {
  // Long enough for every loop of a minute to run once.
  constexpr auto idle = 61s;
  test::Driver driver;
  const double before = processor_seconds(driver.process_id());
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(idle);
  const double used = processor_seconds(driver.process_id()) - before;
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  report({"driver: left alone, share of one core", 100 * used / elapsed, "%", 1});
}

}  // namespace
}  // namespace tavix::bench

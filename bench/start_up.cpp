#include <tavix/os/process.h>
#include <tavix/testing/testing.h>

#include "figures.h"
#include "support/driver.h"

namespace tavix::bench {
namespace {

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

}  // namespace
}  // namespace tavix::bench

#include "figures.h"

#include <algorithm>

#include <tavix/base/text.h>
#include <tavix/json/codec.h>
#include <tavix/os/environment.h>
#include <tavix/testing/paths.h>
#include <tavix/testing/testing.h>

namespace tavix::bench {
namespace {

using Milliseconds = std::chrono::duration<double, std::milli>;

std::vector<Figure> figures;

std::chrono::nanoseconds time_of(FunctionRef<void()> work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::steady_clock::now() - start;
}

// The figures that the window benchmarks wrote, one JSON record a line, to the file that the variable names.
void add_window_figures() {
  const auto file = os::environment_variable("TAVIX_BENCH_FIGURES");
  if (!file) return;
  const auto written = test::read_file(*file);
  for (const auto line : text::split(written, "\n")) {
    if (!line.empty()) figures.push_back(test::must(json::read<Figure>(line)));
  }
}

void print_table() {
  fmt::print("\n{:<64}{:>12}{:>12}{:>12}  unit\n", "figure", "measured", "floor", "target");
  for (const auto& [name, value, unit, target, floor, note] : figures) {
    fmt::print("{:<64}{:>12.2f}{:>12}{:>12.2f}  {}{}{}\n", name, value,
               floor ? fmt::format("{:.2f}", *floor) : "-", target, unit, value > target ? "  MISSED" : "",
               note ? fmt::format("  ({})", *note) : "");
  }
}

}  // namespace

void report(Figure figure) {
  figures.push_back(std::move(figure));
}

double milliseconds_of(FunctionRef<void()> work) {
  return Milliseconds(time_of(work)).count();
}

double median_milliseconds_of(int runs, FunctionRef<void()> work) {
  return median_milliseconds(runs, [&] { return time_of(work); });
}

double median_milliseconds(int runs, FunctionRef<std::chrono::nanoseconds()> timed_work) {
  std::vector<double> times(static_cast<std::size_t>(runs));
  std::ranges::generate(times, [&] { return Milliseconds(timed_work()).count(); });
  std::ranges::sort(times);
  return times[times.size() / 2];
}

double resident_mebibytes(int process_id) {
  const auto status = test::read_file(fmt::format("/proc/{}/status", process_id));
  const auto kibibytes = text::split_whitespace(text::split_once(status, "VmRSS:").value().after).front();
  return text::parse_double(kibibytes).value() / 1024;
}

}  // namespace tavix::bench

int main(int count, char** arguments) {
  testing::InitGoogleTest(&count, arguments);
  const int result = RUN_ALL_TESTS();
  tavix::bench::add_window_figures();
  tavix::bench::print_table();
  return result;
}

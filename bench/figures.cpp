/*
 * Gathers the figures of all benchmarks in one list, measures time and memory for them, and
 * decides how the program ends. The tests run first and add their rows through report; main then
 * appends the window benchmarks' rows and prints the table. A figure below its floor makes the
 * program fail even if the tests passed, while a missed target is only marked in the table.
 */
#include "figures.h"

#include <algorithm>
#include <ctime>

#include <sys/resource.h>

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
  // Without the variable there is nothing to add, and the table holds this program's own figures
  // alone.
  const auto file = os::environment_variable("TAVIX_BENCH_FIGURES");
  if (!file) return;
  const auto written = test::read_file(*file);
  for (const auto line : text::split(written, "\n")) {
    if (!line.empty()) figures.push_back(test::must(json::read<Figure>(line)));
  }
}

// A figure without a floor is never below it.
bool is_below_floor(const Figure& figure) {
  return figure.floor && figure.value < *figure.floor;
}

void print_table() {
  fmt::print("\n{:<64}{:>12}{:>12}{:>12}  unit\n", "figure", "measured", "floor", "target");
  for (const auto& figure : figures) {
    // The names bind by position, so they must keep the order in which Figure declares its
    // members.
    const auto& [name, value, unit, target, floor, note] = figure;
    // Being below the floor hides a missed target, since the comparison itself is then wrong. A
    // value equal to its target is not missed.
    const auto* verdict = is_below_floor(figure) ? "  BELOW ITS FLOOR" : value > target ? "  MISSED" : "";
    fmt::print("{:<64}{:>12.2f}{:>12}{:>12.2f}  {}{}{}\n", name, value,
               floor ? fmt::format("{:.2f}", *floor) : "-", target, unit, verdict,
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

// The middle of the sorted times, so that a few slow runs do not move the figure: of 9 runs the
// fifth, of an even number the upper of the two middle ones. It needs at least one run.
double median_milliseconds(int runs, FunctionRef<std::chrono::nanoseconds()> timed_work) {
  std::vector<double> times(static_cast<std::size_t>(runs));
  std::ranges::generate(times, [&] { return Milliseconds(timed_work()).count(); });
  std::ranges::sort(times);
  return times[times.size() / 2];
}

std::string load_note() {
  const auto averages = test::read_file("/proc/loadavg");
  return fmt::format("load {}", text::split_whitespace(averages).front());
}

double processor_milliseconds(int process_id) {
  clockid_t clock{};
  timespec used{};
  if (clock_getcpuclockid(process_id, &clock) != 0 || clock_gettime(clock, &used) != 0)
    throw std::runtime_error(fmt::format("no processor time for process {}", process_id));
  return 1000 * static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e6;
}

// A running total that takes in a child only once it has been waited for, so a caller subtracts a
// reading taken before the work from one taken after it.
double children_processor_milliseconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  const auto milliseconds = [](const timeval& time) {
    return 1000 * static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1000;
  };
  return milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime);
}

double resident_mebibytes(int process_id) {
  const auto status = test::read_file(fmt::format("/proc/{}/status", process_id));
  // The kernel gives this line in kB, so "VmRSS: 51200 kB" becomes 50 MiB.
  const auto kibibytes = text::split_whitespace(text::split_once(status, "VmRSS:").value().after).front();
  return text::parse_double(kibibytes).value() / 1024;
}

}  // namespace tavix::bench

int main(int count, char** arguments) try {
  testing::InitGoogleTest(&count, arguments);
  const int result = RUN_ALL_TESTS();
  tavix::bench::add_window_figures();
  tavix::bench::print_table();
  if (std::ranges::any_of(tavix::bench::figures, tavix::bench::is_below_floor)) {
    fmt::print(
        "A figure below its floor means that the floor does not do the same work as quickly as it can.\n");
    return EXIT_FAILURE;
  }
  return result;
} catch (const std::exception& error) {
  // The window's figures could not be read, or the table not printed.
  // NOLINTNEXTLINE(cert-err33-c): if the standard error fails too, there is nowhere else to say it.
  std::fprintf(stderr, "%s\n", error.what());
  return EXIT_FAILURE;
}

#pragma once

#include <chrono>
#include <optional>
#include <string>

#include <tavix/base/function_ref.h>
#include <tavix/json/record.h>

namespace tavix::bench {

struct Figure {
  std::string name;
  double value = 0;
  std::string unit;
  // The most it may be.
  double target = 0;
  // The least that anything could take, measured in the same run. A figure below it fails the benchmarks,
  // since then the floor is wrong.
  std::optional<double> floor;
  // What the figure depends on beside the program, such as the machine's load.
  std::optional<std::string> note;

  // As the window benchmarks write them.
  static constexpr auto fields =
      json::fields("name", &Figure::name, "value", &Figure::value, "unit", &Figure::unit, "target",
                   &Figure::target, "floor", &Figure::floor, "note", &Figure::note);
};

// Adds a row to the table that is printed at the end.
void report(Figure figure);

double milliseconds_of(FunctionRef<void()> work);
double median_milliseconds_of(int runs, FunctionRef<void()> work);
// For work that times itself.
double median_milliseconds(int runs, FunctionRef<std::chrono::nanoseconds()> timed_work);

// The machine's load over the last minute, as a figure's note: "load 3.42".
std::string load_note();

// The memory that a process holds in RAM.
double resident_mebibytes(int process_id);
// The user and system time that a process has taken so far.
double processor_milliseconds(int process_id);
// That of this process's children that have ended and been waited for.
double children_processor_milliseconds();

}  // namespace tavix::bench

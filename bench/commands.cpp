#include <algorithm>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <unistd.h>

#include <tavix/os/command_ledger.h>
#include <tavix/os/process.h>
#include <tavix/testing/paths.h>
#include <tavix/testing/testing.h>

#include "figures.h"

namespace tavix::bench {
namespace {

using namespace std::chrono_literals;

constexpr int runs = 100;
// What a command through the ledger may add to the same command run directly.
constexpr double added_at_most_ms = 2;
constexpr double share_of_a_core_at_most = 1;
constexpr double stop_at_most_ms = 100;

int processes_on_the_computer() {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const auto name = entry.path().filename().string();
    if (!name.empty() && std::ranges::all_of(name, [](char digit) { return digit >= '0' && digit <= '9'; }))
      ++count;
  }
  return count;
}

// Idle processes, as many as make `total` on the computer; they end with this object.
class IdleProcesses {
 public:
  explicit IdleProcesses(int total) {
    // Those of an earlier load may still be ending.
    for (int round = 0; round < 5 && processes_on_the_computer() < total; ++round) {
      const int more = total - processes_on_the_computer();
      auto& shell = shells_.emplace_back(test::must(os::Child::start(
          {.program = "sh",
           .arguments = {
               "-c", fmt::format("for i in $(seq {}); do sleep 600 & done; echo started; wait", more)}})));
      os::LineReader lines(shell.output(), 100);
      test::must(lines.next(Wait::at_most(test::patience)));
      std::this_thread::sleep_for(100ms);
    }
  }

 private:
  std::vector<os::Child> shells_;
};

std::string note(int processes) {
  return fmt::format("{}, {} processes", load_note(), processes);
}

struct Way {
  bool groups;
  std::string_view name;
};

constexpr Way ways[] = {{true, "in groups"}, {false, "on the record"}};

// A command of `true` through a batch of the ledger, as an agent's host command runs, beside the same command
// run directly, in turns so that both meet the same load; with many idle processes on the computer, whose
// number a command's cost must not depend on.
TEST(Commands, ACommandCostsWhatItCosts) {
  for (const auto& way : ways) {
    const test::TempFolder folder;
    const auto ledger = test::must(os::CommandLedger::open(folder / "commands", {.groups = way.groups}));
    if (way.groups && !ledger->keeps_groups()) {
      fmt::print("No control group for commands here: {}\n", ledger->way());
      continue;
    }
    const auto batch = ledger->batch();
    for (const int total : {700, 1'700}) {
      const IdleProcesses idle(total);
      const int processes = processes_on_the_computer();
      std::vector<double> direct, through;
      for (int run = 0; run < runs; ++run) {
        direct.push_back(milliseconds_of([&] { test::must(os::run({.program = "true"})); }));
        through.push_back(milliseconds_of([&] {
          test::must(os::run({.program = "true", .batch = batch.get()}, {.spare_descendants = true}));
        }));
      }
      std::ranges::sort(direct);
      std::ranges::sort(through);
      const double floor = direct[direct.size() / 2];
      report({fmt::format("command: `true` {}, {} processes", way.name, total == 700 ? "700" : "1,700"),
              through[through.size() / 2], "ms", floor + added_at_most_ms, floor, note(processes)});
    }
    // A stop, until the command that it cut short has ended; what it started ends with it.
    auto command = test::must(os::Child::start(
        {.program = "sh", .arguments = {"-c", "sleep 600 & setsid sleep 600 & wait"}, .batch = batch.get()}));
    std::this_thread::sleep_for(200ms);
    report({fmt::format("command: a stop until the command has ended, {}", way.name), milliseconds_of([&] {
              batch->end_all();
              test::must(command.wait(Wait::at_most(test::patience)));
            }),
            "ms", stop_at_most_ms, std::nullopt, note(processes_on_the_computer())});
    // The same with a command that started a thousand processes: its own processes are what a stop costs.
    auto many = test::must(os::Child::start({.program = "sh",
                                             .arguments = {"-c",
                                                           "for i in $(seq 1000); do sleep 600 & done; "
                                                           "echo started; wait"},
                                             .batch = batch.get()}));
    os::LineReader started(many.output(), 100);
    test::must(started.next(Wait::at_most(test::patience)));
    std::this_thread::sleep_for(200ms);
    report({fmt::format("command: a stop of a command with 1,000 processes, {}", way.name),
            milliseconds_of([&] {
              batch->end_all();
              test::must(many.wait(Wait::at_most(test::patience)));
            }),
            "ms", stop_at_most_ms, std::nullopt, note(processes_on_the_computer())});
    // The program's own processor time while a command runs, whatever else runs on the computer.
    const IdleProcesses idle(1'700);
    const int processes = processes_on_the_computer();
    const double used = processor_milliseconds(getpid());
    const double wall = milliseconds_of([&] {
      test::must(os::run({.program = "sleep", .arguments = {"2"}, .batch = batch.get()},
                         {.spare_descendants = true}));
    });
    report({fmt::format("command: the program's share of a core meanwhile, {}", way.name),
            100 * (processor_milliseconds(getpid()) - used) / wall, "%", share_of_a_core_at_most,
            std::nullopt, note(processes)});
  }
}

}  // namespace
}  // namespace tavix::bench

/*
 * Runs tavix-driver as a child process and talks to it in lines of JSON: calls go to its input,
 * answers and events come back on its output. A Run holds one process and two reader threads,
 * which store what arrives under the Run's mutex and wake the callers waiting for it. Answers are
 * matched to calls by id, and events are taken by name, while a full list of events stays for
 * later inspection. A restart ends the old process and replaces its Run, carrying over just the
 * log text.
 */
#include "support/driver.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>
#include <variant>

#include <tavix/base/line_splitter.h>
#include <tavix/base/mutex.h>
#include <tavix/os/process.h>
#include <tavix/testing/testing.h>

namespace tavix::test {
namespace {

os::Command driver_command(const Driver& driver) {
  const auto& options = driver.options;
  std::vector<std::string> arguments{"--credential-file", driver.credential_file()};
  for (const auto& [name, value] : options.settings)
    arguments.insert(arguments.end(), {"--set", name + '=' + value});
  if (!options.network.ca_file.empty())
    arguments.insert(arguments.end(), {"--ca-file", options.network.ca_file});
  for (const auto& [from, to] : options.network.connect_to) {
    // From api:443 to local:8080 becomes "api:443:local:8080".
    arguments.insert(arguments.end(),
                     {"--connect-to", fmt::format("{}:{}:{}:{}", from.host, from.port, to.host, to.port)});
  }

  auto environment = options.environment;
  // Inserting keeps a key that is already there, so the test's options win over these folders, and
  // both win over the inherited environment below.
  environment.insert({{"HOME", driver.home()},
                      {"XDG_DATA_HOME", driver.home() / "data"},
                      {"XDG_CONFIG_HOME", driver.home() / "config"},
                      {"XDG_CACHE_HOME", driver.home() / "cache"}});
  // TAVIX_ variables of the test program are not passed on; a test that wants one sets it in its
  // options.
  for (const auto& variable : os::current_environment()) {
    if (!variable.first.starts_with("TAVIX_")) environment.insert(variable);
  }
  return {.program = program_path("tavix-driver"),
          .arguments = arguments,
          .environment = environment,
          .input = os::Stream::Pipe};
}

}  // namespace

// An event as it arrived. Its payload is read when someone looks at it: a reply of many thousand pieces
// would otherwise be timed by the reading here.
struct ArrivedEvent {
  std::string name;
  std::string payload_text;
  std::optional<json::Value> payload;

  // Parses once and keeps the result. It changes the event, so callers hold the Run's mutex. Text
  // that is not JSON reads as a default Value.
  const json::Value& read_payload() {
    if (!payload) payload = json::parse(payload_text).value_or(json::Value());
    return *payload;
  }
};

// The name and the payload's text of an event line as the driver writes it, or nothing for another line.
std::optional<ArrivedEvent> split_event_line(std::string_view line) {
  // Matches this exact spacing and key order; an event written otherwise goes through the full
  // parser in read_line.
  constexpr std::string_view start = R"({"event":")", middle = R"(","payload":)";
  if (!line.starts_with(start) || !line.ends_with('}')) return std::nullopt;
  line.remove_prefix(start.size());
  // Stopping at a backslash too makes a name with escapes fail the check for the middle part,
  // since it would need real decoding.
  const auto name_end = line.find_first_of("\\\"");
  if (name_end == std::string_view::npos || !line.substr(name_end).starts_with(middle)) return std::nullopt;
  const auto payload = line.substr(name_end + middle.size());
  // The last character is the brace that closes the whole line: {"event":"a","payload":{"x":1}}
  // gives the name a and the text {"x":1}.
  return ArrivedEvent{std::string(line.substr(0, name_end)),
                      std::string(payload.substr(0, payload.size() - 1))};
}

// One process, and all that it has said.
class Driver::Run {
 public:
  explicit Run(const os::Command& command) : child(must(os::Child::start(command))) {}

  // Waits until `take`, called under the lock, gives something.
  json::Value wait(std::string_view what, FunctionRef<std::optional<json::Value>()> take) {
    MutexLock lock(mutex);
    std::optional<json::Value> taken;
    // The condition tries take before it looks at ended_, so something that came just before the
    // process ended is still found. Otherwise the end of output or the time limit leads to the
    // throw.
    lock.wait_for(changed_, patience, [&] { return (taken = take()).has_value() || ended_; });
    if (!taken) throw std::runtime_error(fmt::format("the driver gave no {}; its log:\n{}", what, log));
    return *taken;
  }

  // Joins the readers without asking them to stop, so the process must be over before this is
  // called.
  void finish() {
    running = false;
    output_reader_.join();
    log_reader_.join();
  }

  os::Child child;
  bool running = true;
  // Keeps lines sent from several threads from mixing.
  std::mutex input_mutex;
  std::atomic<std::int64_t> next_id = 1;

  Mutex mutex;
  std::multimap<std::string, json::Value> answers GUARDED_BY(mutex);  // by the id's JSON text
  std::chrono::steady_clock::time_point last_answer_arrival GUARDED_BY(mutex);
  // A deque, because push_back leaves its elements where they are and untaken_events points at
  // them. Nothing may be erased from it during the run.
  std::deque<ArrivedEvent> events GUARDED_BY(mutex);
  std::map<std::string, std::deque<ArrivedEvent*>, std::less<>> untaken_events GUARDED_BY(mutex);
  // No other event wakes those who wait, or a long stream of deltas would be timed with a wake-up each.
  std::set<std::string, std::less<>> awaited_events GUARDED_BY(mutex);
  // Also read and appended to under the mutex.
  std::string log;

 private:
  // The lines that one read brings are taken in under one lock: a stream of deltas would otherwise be timed
  // with a lock and a wake-up for each.
  void read_output(std::stop_token stop) {
    LineSplitter lines;
    std::vector<std::variant<ArrivedEvent, json::Value>> arrived;
    bool ended = false;
    while (!ended) {
      const auto piece = child.output().read_some(Wait::until_stopped(stop)).value_or("");
      // Noted before any parsing, so that time_to_answer does not count the work done here.
      const auto arrival = std::chrono::steady_clock::now();
      ended = piece.empty();
      lines.feed(piece);
      while (const auto line = lines.next_line()) arrived.push_back(read_line(*line));
      // A last line without a newline still counts.
      if (ended && lines.pending() > 0) arrived.push_back(read_line(lines.take_rest()));
      take_in(arrived, arrival);
      arrived.clear();
    }
    const MutexLock lock(mutex);
    // Set after the last lines are stored, so a waiter that sees it has had the chance to find
    // them.
    ended_ = true;
    changed_.notify_all();
  }

  // An event, or any other message.
  static std::variant<ArrivedEvent, json::Value> read_line(std::string_view line) {
    if (auto event = split_event_line(line)) return std::move(*event);
    auto message = json::parse(line).value_or(json::Value());
    // Here the payload is already parsed, so the text stays empty.
    if (const auto name = message["event"].as_string())
      return ArrivedEvent{std::string(*name), {}, message["payload"]};
    return message;
  }

  void take_in(std::vector<std::variant<ArrivedEvent, json::Value>>& arrived,
               std::chrono::steady_clock::time_point arrival) {
    bool awaited = false;
    const MutexLock lock(mutex);
    for (auto& item : arrived) {
      if (auto* event = std::get_if<ArrivedEvent>(&item)) {
        events.push_back(std::move(*event));
        untaken_events[events.back().name].push_back(&events.back());
        // A name stays in awaited_events once asked for, so its later events wake waiters as well.
        awaited = awaited || awaited_events.contains(events.back().name);
      } else {
        auto& message = std::get<json::Value>(item);
        last_answer_arrival = arrival;
        // The key is made first, because the message is moved from in the next step.
        auto id = message["id"].dump();
        answers.emplace(std::move(id), std::move(message));
        awaited = true;
      }
    }
    if (awaited) changed_.notify_all();
  }

  // A grandchild may hold the pipe, so the driver's end also ends this.
  void read_log(std::stop_token stop) {
    std::array watches{os::Watch{child.errors().get()}, child.exit_watch()};
    // If the exit is ready but the pipe is not, the loop ends; log text that is still waiting is
    // read first.
    while (os::wait_for_any(watches, Wait::until_stopped(stop)) && watches[0].ready) {
      const auto piece = child.errors().read_some().value_or("");
      if (piece.empty()) return;
      const MutexLock lock(mutex);
      log += piece;
    }
  }

  std::condition_variable changed_;
  bool ended_ = false;
  // The threads are declared last: they start when the other members exist, and are stopped and
  // joined before those are destroyed.
  std::jthread output_reader_{[this](std::stop_token stop) { read_output(std::move(stop)); }};
  std::jthread log_reader_{[this](std::stop_token stop) { read_log(std::move(stop)); }};
};

Driver::Driver(DriverOptions driver_options) : options(std::move(driver_options)) {
  restart();
}

// NOLINTNEXTLINE(bugprone-exception-escape): a driver that cannot quit ends the test program, loudly.
Driver::~Driver() {
  quit();
  if (testing::Test::HasFailure() || std::uncaught_exceptions() > 0)
    fmt::print(stderr, "The driver's log:\n{}", log());
}

Result<json::Value> Driver::call(std::string_view command, json::Object arguments) {
  return await(send(command, std::move(arguments)));
}

json::Value Driver::ok(std::string_view command, json::Object arguments) {
  return must(call(command, std::move(arguments)).context(fmt::format("{}: ", command)));
}

std::chrono::nanoseconds Driver::time_to_answer(std::string_view command, json::Object arguments) {
  const auto start = std::chrono::steady_clock::now();
  ok(command, std::move(arguments));
  // This is the arrival of the latest answer to any call, so no other call may be under way while
  // one is timed.
  const MutexLock lock(run_->mutex);
  return run_->last_answer_arrival - start;
}

std::int64_t Driver::send(std::string_view command, json::Object arguments) {
  const auto id = run_->next_id++;
  send_line(
      json::Value(json::Object{{"id", id}, {"command", command}, {"args", std::move(arguments)}}).dump());
  return id;
}

Result<json::Value> Driver::await(const json::Value& id) {
  const auto answer =
      run_->wait("answer to call " + id.dump(), [&]() REQUIRES(run_->mutex) -> std::optional<json::Value> {
        // Taking the answer out means that each id can be awaited once. Id 7 is looked up as "7",
        // the same text take_in stored it under.
        auto found = run_->answers.extract(id.dump());
        if (!found) return std::nullopt;
        return std::move(found.mapped());
      });
  if (const auto* result = answer.find("ok")) return *result;
  return fail(answer["error"].string_or());
}

void Driver::send_line(std::string_view line) {
  const std::scoped_lock lock(run_->input_mutex);
  must(run_->child.input().write_all(std::string(line) + '\n', Wait::at_most(patience)));
}

json::Value Driver::next_event(std::string_view name, const Filter& filter) {
  return run_->wait(fmt::format("event {}", name), [&]() REQUIRES(run_->mutex) -> std::optional<json::Value> {
    // Registered under the lock before looking, so a matching event that arrives after a failed
    // look wakes this wait.
    run_->awaited_events.emplace(name);
    auto& untaken = run_->untaken_events[std::string(name)];
    const auto found = std::ranges::find_if(
        untaken, [&](ArrivedEvent* event) { return !filter || filter(event->read_payload()); });
    if (found == untaken.end()) return std::nullopt;
    // The pointer is copied out because erase ends the iterator; the event itself lives on in
    // events.
    ArrivedEvent* event = *found;
    untaken.erase(found);
    return event->read_payload();
  });
}

// Includes events already taken by next_event, in order of arrival, but just those of the current
// run.
std::vector<Event> Driver::events() const {
  const MutexLock lock(run_->mutex);
  std::vector<Event> events;
  for (auto& event : run_->events) events.push_back({event.name, event.read_payload()});
  return events;
}

std::vector<json::Value> Driver::payloads(std::string_view name) const {
  std::vector<json::Value> found;
  for (auto& event : events()) {
    if (event.name == name) found.push_back(std::move(event.payload));
  }
  return found;
}

void Driver::quit() {
  if (!run_ || !run_->running) return;
  // Closing the input is what tells the driver to quit.
  run_->child.input().close();
  // A wait that fails or times out counts as -1 and so fails the check too.
  EXPECT_EQ(run_->child.wait(Wait::at_most(patience)).value_or(-1), 0) << "the driver did not quit cleanly";
  // Ends a process that is still there, and joins the readers in either case.
  kill();
}

void Driver::kill() {
  if (!run_->running) return;
  run_->child.kill();
  must(run_->child.wait());
  run_->finish();
}

void Driver::restart(bool wait_until_ready) {
  quit();
  // log() already begins with the earlier logs, so this assigns rather than appends: "A" before
  // and "B" now give "AB". It must run before the old Run is replaced.
  if (run_) earlier_logs_ = log();
  run_ = std::make_unique<Run>(driver_command(*this));
  // Without this wait, the ready event stays untaken for the caller to await.
  if (wait_until_ready) next_event("driver://ready");
}

int Driver::process_id() const {
  return run_->child.id();
}

std::string Driver::log() const {
  const MutexLock lock(run_->mutex);
  return earlier_logs_ + run_->log;
}

// Joins the logs of all runs, the current run's events and the content of the files in the data
// folder into one text.
std::string Driver::traces() const {
  std::string seen = log();
  for (const auto& event : events()) {
    // What the desktop stand-in was asked to do, such as opening a sign-in page, is no event of the program.
    if (!event.name.starts_with("driver://")) seen += event.name + event.payload.dump();
  }
  for (const auto& entry : std::filesystem::recursive_directory_iterator(data_folder())) {
    if (entry.is_regular_file()) seen += read_file(entry.path());
  }
  return seen;
}

}  // namespace tavix::test

// The whole back end without a window, for tests and benchmarks. docs/testing.md has its protocol.
#include <condition_variable>
#include <cstdlib>
#include <span>
#include <utility>

#include <unistd.h>

#include <tavix/base/mutex.h>
#include <tavix/base/text.h>

#include "app/app.h"
#include "output.h"
#include "recording_desktop.h"

namespace tavix::driver {
namespace {

constexpr std::size_t max_line_size = 512 * 1024 * 1024;
// How long calls may still run at the end of the input, so that `echo … | tavix-driver` gets its answer.
constexpr auto last_answers_limit = 2s;

// The credential callback keeps a view of `value`, so the text must outlive the host. The options
// come from main's arguments, which last as long as the process.
Result<> apply_option(app::Host& host, std::string_view option, std::string_view value) {
  if (option == "--set") {
    const auto setting = text::split_once(value, "=");
    if (!setting) return fail("--set takes NAME=VALUE");
    return host.deployment.set(setting->before, setting->after);
  }
  if (option == "--credential-file") {
    host.open_credential_store = [value](std::stop_token) { return os::open_credential_file(value); };
  } else if (option == "--ca-file") {
    host.network.ca_file = value;
  } else if (option == "--connect-to") {
    host.network.connect_to.push_back(TRY(net::ConnectTo::parse(value)));
  } else {
    return fail("unknown option {}", option);
  }
  return {};
}

// Turns input lines into calls, and knows how many still lack their answer.
class Calls {
 public:
  Calls(Output& output, RecordingDesktop& desktop) : output_(output), desktop_(desktop) {}

  // Lines with `pickedFolder` or `reloadPage` are acts of the user, not calls: they are handled on
  // the spot, get no answer and are not counted.
  void start(app::App& app, std::string_view line) {
    auto call = json::parse(line);
    // Without a parsed line there is no id to repeat, so the answer carries null.
    if (!call) return output_.answer(nullptr, fail("invalid request: {}", call.error().message()));
    if (const auto* folder = call->find("pickedFolder"))
      return desktop_.answer_picker(std::optional<std::string>(folder->as_string()));
    if (call->find("reloadPage")) return reload_page();
    const auto command = (*call)["command"].as_string();
    if (!command) return output_.answer((*call)["id"], fail("invalid request: it names no command"));

    const ipc::Caller caller{.is_embedded_page = !(*call)["remote"].as_bool().value_or(false),
                             .send_on_channel =
                                 [this](std::string_view channel, std::string_view message) {
                                   output_.event(fmt::format("channel://{}", channel), message);
                                   return true;
                                 },
                             .page_gone = page_.get_token()};
    // Counted before the dispatch, so that an answer that comes at once cannot take the count
    // below zero.
    count(+1);
    app.dispatch(std::string(*command), (*call)["args"], caller,
                 [this, id = (*call)["id"]](const Result<std::string>& result) {
                   // The answer is handed over before the count drops, so the wait cannot see zero
                   // while an answer is still missing.
                   output_.answer(id, result);
                   count(-1);
                 });
  }

  void wait_for_answers(Duration limit) {
    MutexLock lock(mutex_);
    lock.wait_for(changed_, limit, [&]() REQUIRES(mutex_) { return unanswered_ == 0; });
  }

 private:
  // Calls made so far hold the old source's token and learn that their page has gone; later calls
  // take theirs from the new source.
  void reload_page() { std::exchange(page_, std::stop_source()).request_stop(); }

  void count(int change) {
    const MutexLock lock(mutex_);
    unanswered_ += change;
    changed_.notify_all();
  }

  Output& output_;
  RecordingDesktop& desktop_;
  std::stop_source page_;
  Mutex mutex_;
  std::condition_variable changed_;
  int unanswered_ GUARDED_BY(mutex_) = 0;
};

// The app is created after the output, the desktop and the calls, so it is destroyed before them,
// while what its callbacks refer to still exists.
Result<> run(std::span<char*> options) {
  Output output;
  const auto emit = [&](std::string_view name, std::string_view payload) { output.event(name, payload); };
  RecordingDesktop desktop(emit);
  Calls calls(output, desktop);
  app::Host host{.desktop = desktop.interfaces(), .guest_network = false};
  for (; !options.empty(); options = options.subspan(2)) {
    if (options.size() < 2) return fail("{} needs a value", options[0]);
    TRY(apply_option(host, options[0], options[1]));
  }

  const auto app = TRY(app::App::create(std::move(host)));
  // Listening starts before the app does, so no event of the start is lost. The output holds such
  // events back until ready() has put its own line first.
  app->events().listen_to_all(emit);
  app->start();
  output.ready();

  const os::Descriptor input(STDIN_FILENO);
  os::LineReader lines(input, max_line_size);
  while (const auto line = TRY(lines.next())) calls.start(*app, *line);

  calls.wait_for_answers(last_answers_limit);
  if (!app->quit()) {
    fmt::print(stderr, "a worker did not stop\n");
    // _Exit skips the destructors, which would take away objects that the stuck worker may still
    // use.
    std::_Exit(EXIT_FAILURE);
  }
  return {};
}

}  // namespace
}  // namespace tavix::driver

int main(int count, char** arguments) {
  // Writing to a reader that has gone then gives an error and does not end the process.
  tavix::os::ignore_broken_pipes();
  const auto result = tavix::driver::run(std::span(arguments, static_cast<std::size_t>(count)).subspan(1));
  if (!result) fmt::print(stderr, "{}\n", result.error().message());
  return result ? EXIT_SUCCESS : EXIT_FAILURE;
}

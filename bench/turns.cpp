#include <algorithm>

#include <tavix/os/process.h>
#include <tavix/testing/testing.h>

#include "figures.h"
#include "support/chat_driver.h"

namespace tavix::bench {
namespace {

using test::ScriptedReply;

constexpr int runs = 5;

// Posts each file in turn over one connection and reads each reply to its end.
void post_with_curl(const test::ScriptedModel& model, const std::vector<os::Path>& bodies) {
  os::Command curl{.program = "curl"};
  for (const auto& body : bodies) {
    if (!curl.arguments.empty()) curl.arguments.emplace_back("--next");
    curl.arguments.insert(
        curl.arguments.end(),
        {"--silent", "--fail", "--noproxy", "*", "--header", "Expect:", "--output", "/dev/null",
         "--data-binary", "@" + body.string(), model.base_url() + "/chat/completions"});
  }
  ASSERT_TRUE(test::must(os::run(curl)).succeeded());
}

struct Comparison {
  double turn_milliseconds = 0;
  double curl_milliseconds = 0;
};

// The time of a turn, beside that of curl sending the same requests to the same server.
Comparison compare_with_curl(test::ScriptedModel::Rule rule) {
  test::ChatDriver chat;
  chat.model.answer_by(std::move(rule));
  const auto bot = chat.new_bot();
  chat.ask(chat.new_thread(bot), "Go");

  const test::TempFolder folder;
  std::vector<os::Path> bodies;
  for (const auto& request : chat.model.requests()) {
    bodies.push_back(folder / std::to_string(bodies.size()));
    test::write_file(bodies.back(), request.dump());
  }

  std::vector<double> turns;
  for (int run = 0; run < runs; ++run) {
    chat.driver.restart();  // so that no run searches the events of an earlier one
    const auto thread = chat.new_thread(bot);
    turns.push_back(milliseconds_of([&] { chat.ask(thread, "Go"); }));
  }
  std::ranges::sort(turns);
  return {turns[runs / 2], median_milliseconds_of(runs, [&] { post_with_curl(chat.model, bodies); })};
}

TEST(Turns, LongReply) {
  const auto [turn, curl] = compare_with_curl(
      [](const json::Value&) { return ScriptedReply{.chunks = std::vector<std::string>(20'000, "word ")}; });
  report({"turn: a reply of 20,000 chunks", turn, "ms", 3 * curl, curl});
}

TEST(Turns, ToolLoop) {
  constexpr int steps = 50;
  const auto [turn, curl] = compare_with_curl([](const json::Value& request) {
    const auto done = std::ranges::count_if(
        request["messages"].elements(), [](const json::Value& message) { return message["role"] == "tool"; });
    return done < steps ? ScriptedReply::calling("filesystem_list_dir", json::Object())
                        : ScriptedReply::saying("Done");
  });
  report({"turn: added to each of 50 tool steps", (turn - curl) / steps, "ms", 2});
}

TEST(Turns, MemoryOverAThousandTurns) {
  constexpr int turns = 1'000;
  // Threads of ten turns each, so that no request carries a long history.
  constexpr int turns_a_thread = 10;
  constexpr int warm_up_turns = 20;
  test::ChatDriver chat;
  chat.model.answer_by([](const json::Value&) { return ScriptedReply::saying("Noted."); });
  const auto bot = chat.new_bot();
  const auto run_turns = [&](int count) {
    std::string thread;
    for (int turn = 0; turn < count; ++turn) {
      if (turn % turns_a_thread == 0) thread = chat.new_thread(bot);
      chat.ask(thread, "Go");
    }
  };
  // What the first turns make once, such as connections and caches, is not growth.
  run_turns(warm_up_turns);
  const double before = resident_mebibytes(chat.driver.process_id());
  run_turns(turns);
  report({"driver: memory grown by 1,000 turns", resident_mebibytes(chat.driver.process_id()) - before, "MiB",
          10});
}

}  // namespace
}  // namespace tavix::bench

#include <algorithm>
#include <thread>

#include <tavix/os/process.h>
#include <tavix/os/socket.h>
#include <tavix/sql/database.h>
#include <tavix/testing/testing.h>

#include "figures.h"
#include "support/chat_driver.h"

namespace tavix::bench {
namespace {

using namespace std::chrono_literals;
using test::ScriptedReply;

constexpr int runs = 5;

// Posts each file in turn over one connection and reads each reply to its end, as quickly as curl can: the
// reply goes nowhere, and no request waits for a "100 Continue" that the server never sends.
void post_with_curl(const test::ScriptedModel& model, const std::vector<os::Path>& bodies) {
  os::Command curl{.program = "curl", .arguments = {"--disable"}};
  for (const auto& body : bodies) {
    if (curl.arguments.size() > 1) curl.arguments.emplace_back("--next");
    curl.arguments.insert(
        curl.arguments.end(),
        {"--silent", "--fail", "--noproxy", "*", "--header", "Expect:", "--output", "/dev/null",
         "--data-binary", "@" + body.string(), model.base_url() + "/chat/completions"});
  }
  ASSERT_TRUE(test::must(os::run(curl)).succeeded());
}

// Posts each body in turn over one connection, and reads each streamed reply to its end without waking for
// every packet: after a small read, what has gathered is taken a millisecond later. A server that writes each
// piece on its own pays for every reader that wakes for each one, so this is the least that reading it takes.
void read_as_it_gathers(const test::ScriptedModel& model, const std::vector<std::string>& bodies) {
  constexpr std::string_view end_of_body = "\r\n0\r\n\r\n";
  constexpr std::size_t small_read = 32 * 1024;
  const auto socket = test::must(os::connect_to_loopback(model.server().port()));
  for (const auto& body : bodies) {
    test::must(
        socket.write_all(fmt::format("POST /v1/chat/completions HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                     "Content-Type: application/json\r\nContent-Length: {}\r\n\r\n{}",
                                     body.size(), body)));
    std::string tail;
    while (!tail.ends_with(end_of_body)) {
      const auto piece = test::must(socket.read_some({}, std::size_t{256} << 10));
      if (piece.empty()) throw std::runtime_error("the server closed the connection");
      tail += piece;
      tail.erase(0, tail.size() - std::min(tail.size(), end_of_body.size()));
      if (piece.size() < small_read && !tail.ends_with(end_of_body)) std::this_thread::sleep_for(1ms);
    }
  }
}

// A driver just started is still doing its own start-up: the first passes of its background work, and its
// database connections reading the schema. A turn that is not counted takes what a first turn alone pays
// (connections, prepared statements, the first sync of the data folder); then the driver is left until it has
// indexed that turn's messages for search and takes no processor time for 50 ms, at most two seconds. The
// indexer runs at the lowest priority, so under load it may wait long before it starts.
void warm_up(test::ChatDriver& chat, const std::string& bot) {
  chat.ask(chat.new_thread(bot), "Go");
  const auto database = test::must(sql::Database::open((chat.driver.data_folder() / "chat.db").string(), 1));
  const auto indexed = [&] {
    return test::must(database->query_one<std::int64_t>("SELECT count(*) FROM messages_unindexed")) == 0;
  };
  constexpr std::chrono::milliseconds quiet = 50ms, patience = 2s;
  const auto give_up = std::chrono::steady_clock::now() + patience;
  double used = processor_milliseconds(chat.driver.process_id());
  while (std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(quiet);
    const double now = processor_milliseconds(chat.driver.process_id());
    if (now - used < 0.1 && indexed()) return;
    used = now;
  }
}

struct Measured {
  double milliseconds = 0;
  double processor_milliseconds = 0;
};

struct Comparison {
  Measured turn;
  Measured curl;
  // The quicker of curl and reading as the reply gathers; for streams only.
  double quickest_milliseconds = 0;
};

Measured median(std::vector<Measured> measured) {
  const auto middle = [&](double Measured::* figure) {
    std::ranges::sort(measured, {}, figure);
    return measured[measured.size() / 2].*figure;
  };
  return {middle(&Measured::milliseconds), middle(&Measured::processor_milliseconds)};
}

// The time of a turn and the processor time of the driver, beside those of curl sending the same requests
// to the same server. The two take turns, so that both meet the same load.
Comparison compare_with_curl(test::ScriptedModel::Rule rule, bool streamed = false,
                             test::StreamWrites writes = test::StreamWrites::EachChunk) {
  test::ChatDriver chat;
  chat.model.answer_by(std::move(rule));
  chat.model.write_streams(writes);
  const auto bot = chat.new_bot();
  chat.ask(chat.new_thread(bot), "Go");

  const test::TempFolder folder;
  std::vector<os::Path> bodies;
  std::vector<std::string> texts;
  for (const auto& request : chat.model.requests()) {
    bodies.push_back(folder / std::to_string(bodies.size()));
    texts.push_back(request.dump());
    test::write_file(bodies.back(), texts.back());
  }

  std::vector<Measured> turns, curls;
  std::vector<double> gathered;
  for (int run = 0; run < runs; ++run) {
    chat.driver.restart();  // so that no run searches the events of an earlier one
    warm_up(chat, bot);
    const auto thread = chat.new_thread(bot);
    const double used = processor_milliseconds(chat.driver.process_id());
    const double time = milliseconds_of([&] { chat.ask(thread, "Go"); });
    turns.push_back({time, processor_milliseconds(chat.driver.process_id()) - used});

    const double used_by_children = children_processor_milliseconds();
    curls.push_back({milliseconds_of([&] { post_with_curl(chat.model, bodies); }),
                     children_processor_milliseconds() - used_by_children});
    if (streamed) gathered.push_back(milliseconds_of([&] { read_as_it_gathers(chat.model, texts); }));
  }
  const auto turn = median(turns), curl = median(curls);
  if (!streamed) return {turn, curl};
  // A floor is the least that the work takes: of the runs that read as the reply gathers, the quickest.
  return {turn, curl, std::min(curl.milliseconds, std::ranges::min(gathered))};
}

// Whichever way the server writes, the reply takes at most half as long again as curl reading it, and the
// driver at most 40 ms of processor time.
TEST(Turns, LongReply) {
  const auto rule = [](const json::Value&) {
    return ScriptedReply{.chunks = std::vector<std::string>(20'000, "word ")};
  };
  constexpr std::pair<test::StreamWrites, std::string_view> servers[] = {
      {test::StreamWrites::AtOnce, "written at once"}, {test::StreamWrites::EachChunk, "a write each"}};
  for (const auto& [writes, how] : servers) {
    const auto [turn, curl, quickest] = compare_with_curl(rule, /*streamed=*/true, writes);
    report({fmt::format("turn: a reply of 20,000 chunks, {} (curl {:.0f} ms)", how, curl.milliseconds),
            turn.milliseconds, "ms", 1.5 * curl.milliseconds, quickest, load_note()});
    report({fmt::format("turn: its processor time, {} (curl {:.0f} ms)", how, curl.processor_milliseconds),
            turn.processor_milliseconds, "ms", 40, std::nullopt, load_note()});
  }
}

TEST(Turns, ToolLoop) {
  constexpr int steps = 50;
  const auto [turn, curl, _] = compare_with_curl([](const json::Value& request) {
    const auto done = std::ranges::count_if(
        request["messages"].elements(), [](const json::Value& message) { return message["role"] == "tool"; });
    return done < steps ? ScriptedReply::calling("filesystem_list_dir", json::Object())
                        : ScriptedReply::saying("Done");
  });
  report({"turn: added to each of 50 tool steps", (turn.milliseconds - curl.milliseconds) / steps, "ms", 2,
          std::nullopt, load_note()});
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
          10, std::nullopt, load_note()});
}

}  // namespace
}  // namespace tavix::bench

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <fmt/format.h>

#include <tavix/base/known_secrets.h>
#include <tavix/testing/testing.h>

#include "figures.h"

namespace tavix::bench {
namespace {

constexpr int runs = 9;
constexpr std::size_t reply_size = 256 * 1024;

std::string repeated(std::string_view unit, std::size_t size) {
  std::string text;
  while (text.size() < size) text += unit;
  return text;
}

// What clearing a long reply costs, with none and with many secrets known, and in the worst case of secrets
// that overlap: one, and another that repeats it many times before it ends otherwise, in a reply that repeats
// the first.
TEST(SecretFilter, ClearsAReplyInTimeThatGrowsWithItsLength) {
  const auto reply = repeated(
      "The report on item 42 covers the budget, the schedule and the risks; run `npm test` in /srv/app and "
      "see https://example.com/docs?page=2 for the details.\n",
      reply_size);
  KnownSecrets none;
  KnownSecrets many;
  for (int index = 0; index < 200; ++index)
    many.learn(fmt::format("sk-bench-{:08x}{:04d}Q", index * 2654435761U, index));
  const auto note = load_note();
  std::size_t shown = 0;  // so that the work is not left out
  for (const auto& [known, count] : {std::pair{&none, 0}, std::pair{&many, 200}}) {
    const double cost = median_milliseconds_of(runs, [&] { shown += known->conceal(reply).size(); });
    report({fmt::format("secret filter: 256 KiB reply, {} known secrets", count), cost, "ms", 5, {}, note});
  }

  const std::string_view unit = "Kx7#q2Zp";
  auto longer = repeated(unit, KnownSecrets::max_secret_size - unit.size());
  longer += "B";
  KnownSecrets overlapping;
  overlapping.learn(unit);
  overlapping.learn(longer);
  const auto repeats = repeated(unit, reply_size);
  const double worst = median_milliseconds_of(runs, [&] { shown += overlapping.conceal(repeats).size(); });
  report({"secret filter: 256 KiB of a secret repeated, beside a 16 KB secret of its repeats",
          worst,
          "ms",
          50,
          {},
          note});
  const double streamed = median_milliseconds_of(runs, [&] {
    KnownSecrets::Stream stream(overlapping);
    for (std::size_t at = 0; at < repeats.size(); at += unit.size())
      shown += stream.add(std::string_view(repeats).substr(at, unit.size())).size();
    shown += stream.finish().size();
  });
  report({"secret filter: the same, streamed in pieces of 8 bytes", streamed, "ms", 50, {}, note});
  EXPECT_GT(shown, 0U);
}

std::string bench_secret(int index) {
  return fmt::format("sk-bench-{:08x}{:04d}Q", index * 2654435761U, index);
}

// Connecting a server that brings 200 new secrets, as its connection learns them, with 2,000 known and, as
// the floor, with none; and a small conceal on another thread while such learning goes on, beside the same
// conceal with nothing learned meanwhile.
TEST(SecretFilter, LearnsInTimeThatGrowsWithWhatItAdds) {
  constexpr int known = 2000, added = 200;
  const auto note = load_note();
  const auto learn_added = [&](int known_count) {
    return median_milliseconds(runs, [&] {
      KnownSecrets secrets;
      {
        const KnownSecrets::Batch batch(secrets);
        for (int index = 0; index < known_count; ++index) secrets.learn(bench_secret(index));
      }
      const auto start = std::chrono::steady_clock::now();
      {
        const KnownSecrets::Batch batch(secrets);
        for (int index = known; index < known + added; ++index)
          secrets.learn(bench_secret(index), "${TOKEN}");
      }
      return std::chrono::steady_clock::now() - start;
    });
  };
  const double floor = learn_added(0);
  report(
      {fmt::format("secret filter: learning {} new secrets, none known", added), floor, "ms", 100, {}, note});
  report({fmt::format("secret filter: learning {} new secrets, {} known", added, known), learn_added(known),
          "ms", 100, floor, note});

  // The slowest of the conceals of a turn's small text, alone and while another thread learns batch after
  // batch.
  KnownSecrets busy;
  {
    const KnownSecrets::Batch batch(busy);
    for (int index = 0; index < known; ++index) busy.learn(bench_secret(index));
  }
  const auto small = repeated("ls -la /srv/app; cat notes.md; " + bench_secret(7) + "\n", 4096);
  std::size_t shown = 0;
  std::atomic<int> batches = 0;
  // Of 50 at least, and meanwhile of as many as 20 batches take.
  const auto slowest_conceal = [&] {
    double slowest = 0;
    for (int run = 0; run < 50 || (batches > 0 && batches < 20); ++run)
      slowest = std::max(slowest, milliseconds_of([&] { shown += busy.conceal(small).size(); }));
    return slowest;
  };
  const double alone = slowest_conceal();
  std::atomic<bool> done = false;
  double meanwhile = 0;
  {
    const std::jthread learner([&] {
      for (int next = known; !done; ++batches) {
        const KnownSecrets::Batch batch(busy);
        for (int index = 0; index < added; ++index) busy.learn(bench_secret(next++));
      }
    });
    while (batches == 0) std::this_thread::yield();
    meanwhile = slowest_conceal();
    done = true;
  }
  report({"secret filter: slowest conceal of 4 KiB, 2,000 secrets known", alone, "ms", 5, {}, note});
  report({fmt::format("secret filter: the same while another thread learns {} at a time", added),
          meanwhile,
          "ms",
          5,
          {},
          fmt::format("{}, {} batches learned meanwhile", note, batches.load())});
  EXPECT_GT(shown, 0U);
}

}  // namespace
}  // namespace tavix::bench

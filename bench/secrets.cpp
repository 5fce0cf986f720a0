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

}  // namespace
}  // namespace tavix::bench

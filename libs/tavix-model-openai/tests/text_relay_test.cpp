#include "text_relay.h"

#include <thread>

#include <tavix/testing/testing.h>

namespace tavix::model_openai {
namespace {

using test::error_of;
using test::must;

// The giver's reads end at irregular places, and now and then the taker is slow: every piece still comes
// once, in order, and the reply only after the last of them.
TEST(TextRelay, HandsOnEveryPieceInOrderBeforeTheReply) {
  constexpr int pieces = 20'000;
  TextRelay relay;
  const std::jthread giver([&] {
    for (int piece = 0; piece < pieces; ++piece) {
      relay.give(std::to_string(piece));
      if (piece % 97 == 0) relay.flush();
    }
    relay.finish(core::ModelResponse{.content = "all"});
  });
  int next = 0;
  const auto reply = must(relay.hand_on([&](std::string_view piece) {
    EXPECT_EQ(piece, std::to_string(next++));
    if (next % 1'000 == 0) std::this_thread::sleep_for(1ms);
  }));
  EXPECT_EQ(next, pieces);
  EXPECT_EQ(reply.content, "all");
}

TEST(TextRelay, PassesOnAFailureAfterThePiecesBeforeIt) {
  TextRelay relay;
  const std::jthread giver([&] {
    relay.give("Hel");
    relay.finish(fail("stream ended in the middle of an event"));
  });
  std::string text;
  EXPECT_EQ(error_of(relay.hand_on([&](std::string_view piece) { text += piece; })),
            "stream ended in the middle of an event");
  EXPECT_EQ(text, "Hel");
}

// A giver far ahead waits for room; when the taker goes, it is told so and never waits for good.
TEST(TextRelay, LetsTheGiverGoWhenTheTakerFails) {
  TextRelay relay;
  std::jthread giver([&] {
    const std::string megabyte(std::size_t{1} << 20, 'x');
    while (!relay.abandoned()) {
      relay.give(megabyte);
      relay.flush();
    }
    relay.finish(fail("nobody takes it"));
  });
  EXPECT_THROW(
      relay.hand_on([](std::string_view) { throw std::runtime_error("the window went away"); }).ignore(),
      std::runtime_error);
  giver.join();
}

}  // namespace
}  // namespace tavix::model_openai

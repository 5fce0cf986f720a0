/*
 * Checks read_message_page() on a test store: following the cursor from the newest page back must
 * give each message once, and a page must stay within the size of a reply.
 */
#include "mobile/message_page.h"

#include "chat_store/bots.h"
#include "chat_store/testing/store_fixture.h"
#include "chat_store/threads.h"

namespace tavix::mobile {
namespace {

using test::error_of;
using test::must;

class MessagePages : public test::StoreFixture {
 protected:
  void add(std::string_view content) {
    must(store->messages().append_events(
        thread_id, std::array{ActivityLine{.content = std::string(content), .payload = json::Object()}}));
  }

  Result<MessagePage> page(std::optional<std::string_view> before = {}) {
    return read_message_page(*store, thread_id, before);
  }

  const std::string bot_id =
      must(store->bots().create_bot({.name = "Ada", .setup = {.role = "Assistant"}})).id;
  const std::string thread_id = must(store->threads().create_thread(bot_id, "")).id;
};

TEST_F(MessagePages, NeitherSkipNorRepeatMessagesOfOneMoment) {
  for (int number = 0; number < 40; ++number) add("line");
  // With one time for all 40 messages only the id can order them. A cursor that compared times
  // alone would skip or repeat some where the pages meet.
  execute("UPDATE messages SET created_at = '2026-01-01T00:00:00+00:00'");

  const auto newer = must(page());
  const auto older = must(page(newer.next.value()));
  EXPECT_FALSE(older.next);
  std::vector<std::string> ids;
  // The older page goes first, so the joined ids ascend as in the query.
  for (const auto* part : {&older, &newer}) {
    for (const auto& message : part->messages) ids.push_back(message.id);
  }
  EXPECT_EQ(ids, column("SELECT id FROM messages ORDER BY id"));
  EXPECT_EQ(newer.messages.back().payload, "");
  // A cursor counts only within its own thread.
  EXPECT_EQ(error_of(read_message_page(*store, new_id(), ids.back())), "message cursor not found");
}

TEST_F(MessagePages, HoldNoMoreThanFitsIntoAReply) {
  // The oldest message is the largest. The first two pages hold the two of 200,000 bytes, and the
  // third fails instead of silently skipping the one that never fits.
  for (const std::size_t size : {300'001, 200'000, 200'000}) add(std::string(size, 'x'));
  const auto newest = must(page());
  const auto middle = must(page(newest.next.value()));
  EXPECT_EQ(newest.messages.size() + middle.messages.size(), 2);
  EXPECT_EQ(error_of(page(middle.next.value())), "a message is too large for mobile transport");
}

}  // namespace
}  // namespace tavix::mobile

/*
 * Reads a thread's messages one page at a time, from the newest back to the oldest. The cursor is
 * a message id, which is first turned into that message's creation time, and time and id together
 * bound the query. Rows arrive newest first, are cut off by count or by JSON size, and are put in
 * reading order at the end.
 */
#include "mobile/message_page.h"

#include <algorithm>

#include <tavix/sql/database.h>

namespace tavix::mobile {
namespace {

constexpr std::size_t max_page_messages = 20;
constexpr std::size_t max_page_size = 300'000;

Result<std::string> cursor_time(sql::Database& database, std::string_view thread_id,
                                std::optional<std::string_view> before) {
  if (!before) return "9999";  // later than every stored time
  auto time = TRY(database.query_optional<std::string>(
      "SELECT created_at FROM messages WHERE thread_id = ? AND id = ?", thread_id, *before));
  if (!time) return fail("message cursor not found");
  return std::move(*time);
}

}  // namespace

Result<MessagePage> read_message_page(ChatStore& store, std::string_view thread_id,
                                      std::optional<std::string_view> before) {
  // The id breaks ties between equal times: with the cursor at (T, "b"), a message (T, "a") is
  // still to come, while (T, "c") belongs to the page already read.
  const auto time = TRY(cursor_time(store.database(), thread_id, before));
  // One row more than a page tells whether older ones remain.
  auto rows = TRY(store.database().query<Message>(
      "SELECT id, thread_id, role, content, failed, kind, '' AS payload, created_at FROM messages "
      "WHERE thread_id = ? AND (created_at, id) < (?, ?) ORDER BY created_at DESC, id DESC LIMIT ?",
      thread_id, time, before.value_or(""), max_page_messages + 1));

  MessagePage page;
  std::size_t size = 0;
  for (auto& message : rows) {
    size += json::write(message).size();
    if (page.messages.size() == max_page_messages || size > max_page_size) {
      // An empty page would have no last id to go on from, so a first message over the limit is an
      // error.
      if (page.messages.empty()) return fail("a message is too large for mobile transport");
      // With 21 rows, the 21st stops the loop and the cursor is the id of the 20th. The cursor
      // must be taken before the reversal, while the oldest kept message is still at the back.
      page.next = page.messages.back().id;
      break;
    }
    page.messages.push_back(std::move(message));
  }
  std::ranges::reverse(page.messages);
  return page;
}

}  // namespace tavix::mobile

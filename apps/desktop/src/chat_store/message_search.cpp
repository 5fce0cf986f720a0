// The queries over the messages of all threads.
#include <algorithm>

#include <tavix/base/text.h>
#include <tavix/sql/database.h>

#include "chat_store/messages.h"

namespace tavix {
namespace {

// The lines are chosen before they are joined, so that only the end of each kind's index is read.
constexpr std::string_view activity_query = R"(
  SELECT line.id, bots.id, bots.name, threads.id, threads.title, line.kind, line.content, line.created_at
  FROM messages AS line
    CROSS JOIN threads ON threads.id = line.thread_id
    CROSS JOIN bots ON bots.id = threads.bot_id
  WHERE line.rowid IN (SELECT rowid FROM messages WHERE kind IN ('tool', 'approval')
                       ORDER BY created_at DESC, id DESC LIMIT ?)
  ORDER BY line.created_at DESC, line.id DESC)";

constexpr std::string_view search_query = R"(
  SELECT threads.id, threads.bot_id, threads.title, messages.id, messages.kind,
    snippet(messages_fts, 0, '[', ']', ' … ', 12), messages.created_at
  FROM messages_fts
    CROSS JOIN messages ON messages.rowid = messages_fts.rowid
    CROSS JOIN threads ON threads.id = messages.thread_id
  WHERE messages_fts MATCH ? ORDER BY rank LIMIT ?)";

std::string match_expression(std::string_view words) {
  std::vector<std::string> phrases;
  for (const auto word : text::split_whitespace(words)) {
    phrases.push_back('"' + text::replace_all(word, "\"", "\"\"") + '"');
  }
  auto expression = text::join(phrases, " ");
  // FTS5 would take a NUL for the end of the expression, in the middle of a phrase.
  std::ranges::replace(expression, '\0', ' ');
  return expression;
}

}  // namespace

Result<std::vector<ActivityItem>> MessageStore::activity_feed(int limit) {
  return database().query<ActivityItem>(activity_query, limit);
}

Result<std::vector<SearchHit>> MessageStore::search(std::string_view words, int limit) {
  const auto expression = match_expression(words);
  if (expression.empty()) return std::vector<SearchHit>();
  TRY(index_new_messages());
  return database().query<SearchHit>(search_query, expression, limit);
}

// A power cut that undoes this commit undoes the emptying of the queue with it, so the index needs no sync
// of its own.
Result<> MessageStore::index_new_messages() {
  if (!TRY(database().query_one<bool>("SELECT EXISTS (SELECT 1 FROM messages_unindexed)"))) return {};
  return database().unsynced_transaction([](sql::Transaction& transaction) -> Result<> {
    TRY(transaction.execute(
        "INSERT INTO messages_fts (rowid, content) SELECT messages.rowid, messages.content "
        "FROM messages_unindexed CROSS JOIN messages ON messages.rowid = messages_unindexed.message_rowid"));
    TRY(transaction.execute("DELETE FROM messages_unindexed"));
    return {};
  });
}

}  // namespace tavix

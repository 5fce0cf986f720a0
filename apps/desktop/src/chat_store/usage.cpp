/*
 * Records the tokens each turn spent and answers the window's figures, with one SQL statement for
 * each call. Rows go in through a free function that runs on whatever executor it is given, so the
 * insert can join a larger transaction; the store's own method passes its database and its clock.
 * The result columns carry no names of their own, so their order in a SELECT has to follow the
 * order of fields in the record they fill.
 */
#include "chat_store/usage.h"

#include <tavix/sql/database.h>

namespace tavix {
namespace {

// The window asks for this after every burst of activity. It takes the newest message of each thread
// from an index, so its cost grows with the number of threads and not with their length.
constexpr std::string_view dashboard_query = R"(
  SELECT bots.id,
    (SELECT count(*) FROM threads WHERE bot_id = bots.id),
    (SELECT count(*) FROM usage WHERE bot_id = bots.id),
    (SELECT max((SELECT max(created_at) FROM messages WHERE thread_id = threads.id))
     FROM threads WHERE bot_id = bots.id),
    (SELECT content FROM messages WHERE kind <> 'chat' AND thread_id = (
       SELECT id FROM threads WHERE bot_id = bots.id
       ORDER BY (SELECT created_at || id FROM messages WHERE thread_id = threads.id AND kind <> 'chat'
                 ORDER BY created_at DESC, id DESC LIMIT 1) DESC LIMIT 1)
     ORDER BY created_at DESC, id DESC LIMIT 1)
  FROM bots ORDER BY bots.created_at)";

// INDEXED BY makes SQLite refuse the statement when the index is gone or cannot serve the WHERE
// clause, so a change to messages_replies must be matched here. A sum over no rows is NULL, which
// coalesce turns into 0.
constexpr std::string_view stats_query = R"(
  SELECT count(*),
    (SELECT count(*) FROM usage WHERE created_at >= ?),
    (SELECT count(*) FROM messages INDEXED BY messages_replies WHERE kind = 'chat' AND role = 'assistant'),
    (SELECT count(*) FROM messages INDEXED BY messages_replies
     WHERE kind = 'chat' AND role = 'assistant' AND failed = 1),
    coalesce(sum(input_tokens), 0), coalesce(sum(output_tokens), 0)
  FROM usage)";

}  // namespace

UsageStore ChatStore::usage() {
  return UsageStore(*this);
}

// Each call makes a new id, so calling it twice for one turn counts that turn twice.
Result<> insert_usage(sql::Executor& executor, const NewUsage& usage, std::string_view now) {
  TRY(executor.execute(
      "INSERT INTO usage (id, thread_id, bot_id, model, input_tokens, output_tokens, created_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?)",
      new_id(), usage.thread_id, usage.bot_id, usage.model, usage.input_tokens, usage.output_tokens, now));
  return {};
}

Result<> UsageStore::record_usage(const NewUsage& usage) {
  return insert_usage(database(), usage, store_.now());
}

Result<UsageTotals> UsageStore::usage_totals() {
  return database().query_one<UsageTotals>(
      "SELECT count(*), coalesce(sum(input_tokens), 0), coalesce(sum(output_tokens), 0) FROM usage");
}

// The window is thirty spans of 24 hours back from now, not a calendar month, and a row exactly at
// its start still counts.
Result<ChatStats> UsageStore::stats() {
  return database().query_one<ChatStats>(stats_query,
                                         stored_time(store_.clock().now() - std::chrono::days(30)));
}

Result<std::vector<DashboardEntry>> UsageStore::dashboard() {
  return database().query<DashboardEntry>(dashboard_query);
}

}  // namespace tavix

/*
 * Writes chat messages and activity lines, and reads them back by thread. Chat messages go through
 * insert_chat_message, which also updates the thread and stores the files; activity lines use
 * insert_row alone. Each public insert runs in one transaction and wakes the search indexer only
 * after it has succeeded. A reply carries two more writes, the outcome and the usage, which may
 * fail without losing it.
 */
#include "chat_store/messages.h"

#include <tavix/base/function_ref.h>
#include <tavix/base/log.h>
#include <tavix/base/text.h>
#include <tavix/sql/database.h>

#include "chat_store/search_indexer.h"
#include "chat_store/threads.h"
#include "chat_store/usage.h"

namespace tavix {
namespace {

constexpr Log logger{"tavix_desktop::chat_store"};
constexpr std::size_t title_characters = 48;
constexpr int recent_line_count = 8;
constexpr int recent_line_characters = 1600;
// What a message's files can come to, even as base64; and one row more than a message can have.
constexpr int saved_attachment_bytes = 13'981'028;
constexpr int saved_attachment_rows = 5;

// The columns stand in the order of Message's fields, so a new field has to be added to both, and
// to insert_row.
const std::string select_messages =
    "SELECT id, thread_id, role, content, failed, kind, payload, created_at FROM messages ";

// A write that the reply outlives: should it fail, it alone is undone and the loss logged, and the reply is
// stored all the same. A failure that ended the whole transaction, as a full disk can, takes its savepoint
// along, and then the reply fails too.
Result<> write_beside_reply(sql::Transaction& transaction, std::string_view what,
                            FunctionRef<Result<>()> write) {
  TRY(transaction.execute_script("SAVEPOINT beside_reply"));
  if (const auto written = write(); !written) {
    logger.warn("{} was not stored with the reply: {}", what, written.error().message());
    // ROLLBACK TO undoes the statements but leaves the savepoint open, so the RELEASE below is
    // needed on this path as well.
    TRY(transaction.execute_script("ROLLBACK TO beside_reply"));
  }
  return transaction.execute_script("RELEASE beside_reply");
}

// Writes the one row and nothing of the thread or the files. The result is built here rather than
// read back, and it copies the borrowed texts, so it may outlive `message`.
Result<Message> insert_row(sql::Executor& executor, const NewMessage& message, MessageKind kind,
                           std::string now) {
  Message stored{.id = new_id(),
                 .thread_id = std::string(message.thread_id),
                 .role = message.role,
                 .content = std::string(message.content),
                 .failed = message.failed,
                 .kind = kind,
                 .payload = std::string(message.payload),
                 .created_at = std::move(now)};
  TRY(
      executor.execute("INSERT INTO messages (id, thread_id, role, content, failed, kind, payload, "
                       "created_at, mobile_command_id) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       stored.id, stored.thread_id, stored.role, stored.content, stored.failed, stored.kind,
                       stored.payload, stored.created_at, message.mobile_command_id));
  return stored;
}

}  // namespace

MessageStore ChatStore::messages() {
  return MessageStore(*this);
}

Result<Message> MessageStore::insert_message(const NewMessage& message) {
  auto stored = TRY(database().transaction(
      [&](sql::Transaction& transaction) { return insert_chat_message(transaction, message); }));
  // A failed insert has already returned at the TRY above, so the indexer is woken only for a row
  // that is there to be indexed.
  store_.search_indexer().index_soon();
  return stored;
}

Result<Message> MessageStore::insert_chat_message(sql::Transaction& transaction, const NewMessage& message) {
  auto stored = TRY(insert_row(transaction, message, MessageKind::Chat, store_.now()));
  // An untitled thread that gets "  Fix login  " from the person is titled "Fix login", and later
  // messages leave that alone. An assistant's message offers an empty title, so the thread stays
  // untitled. It also leaves last_outcome as it is, which append_reply needs, having set the
  // outcome just before.
  TRY(
      transaction.execute("UPDATE threads SET updated_at = ?, title = iif(title = '', ?, title), "
                          "last_outcome = iif(?, '', last_outcome) WHERE id = ?",
                          stored.created_at, thread_title_from_message(message.role, message.content),
                          message.role == MessageRole::User, message.thread_id));
  // The position keeps the files in the order they were given, which message_attachments reads
  // them back in. An error here fails the caller's transaction, and the message goes with it.
  for (std::size_t position = 0; position < message.files.size(); ++position) {
    const auto& file = message.files[position];
    TRY(
        transaction.execute("INSERT INTO mission_attachments (message_id, position, name, mime_type, "
                            "bytes) VALUES (?, ?, ?, ?, ?)",
                            stored.id, position, file.name, file.mime_type, sql::Blob{file.bytes}));
  }
  return stored;
}

Result<Message> MessageStore::append_message(std::string_view thread_id, MessageRole role,
                                             std::string_view content, bool failed) {
  return insert_message({.thread_id = thread_id, .role = role, .content = content, .failed = failed});
}

Result<Message> MessageStore::append_reply(std::string_view content, const NewUsage& usage) {
  auto stored = TRY(database().transaction([&](sql::Transaction& transaction) -> Result<Message> {
    // The usage has to follow the message, since it takes its time from the stored row. The
    // message itself has no savepoint around it: its error ends the whole transaction, and the
    // outcome written here is undone too.
    TRY(write_beside_reply(transaction, "the thread's outcome", [&] {
      return set_thread_outcome(transaction, usage.thread_id, ThreadOutcome::Completed);
    }));
    auto stored = TRY(insert_chat_message(
        transaction, {.thread_id = usage.thread_id, .role = MessageRole::Assistant, .content = content}));
    TRY(write_beside_reply(transaction, "the turn's usage",
                           [&] { return insert_usage(transaction, usage, stored.created_at); }));
    return stored;
  }));
  store_.search_indexer().index_soon();
  return stored;
}

Result<std::vector<Message>> MessageStore::append_events(std::string_view thread_id,
                                                         std::span<const ActivityLine> lines) {
  auto stored = TRY(store_lines(thread_id, lines));
  store_.search_indexer().index_soon();
  return stored;
}

Result<std::vector<Message>> MessageStore::store_lines(std::string_view thread_id,
                                                       std::span<const ActivityLine> lines) {
  return database().transaction([&](sql::Transaction& transaction) -> Result<std::vector<Message>> {
    std::vector<Message> stored;
    for (const auto& line : lines) {
      // NewMessage only borrows the payload, so the text needs a name that lives until insert_row
      // has copied it.
      const auto payload = line.payload.dump();
      const NewMessage message{.thread_id = thread_id,
                               .role = MessageRole::Assistant,
                               .content = line.content,
                               .payload = payload};
      // Each line takes its own time, because readers sort by created_at, and the id decides
      // between equal times.
      stored.push_back(TRY(insert_row(transaction, message, line.kind, store_.now())));
    }
    return stored;
  });
}

Result<> MessageStore::mark_message_failed(std::string_view id) {
  // An unknown ID or an assistant's message changes nothing and still counts as success. A marked
  // message drops out of recent_chat_lines but stays in chat_history.
  TRY(database().execute("UPDATE messages SET failed = 1 WHERE id = ? AND role = 'user'", id));
  return {};
}

Result<std::vector<Message>> MessageStore::list_messages(std::string_view thread_id) {
  return database().query<Message>(select_messages + "WHERE thread_id = ? ORDER BY created_at, id",
                                   thread_id);
}

// Here and below, "+kind" keeps SQLite from choosing the index by kind, which spans every thread.
Result<std::vector<Message>> MessageStore::chat_history(std::string_view thread_id) {
  return database().query<Message>(
      select_messages + "WHERE thread_id = ? AND +kind = 'chat' ORDER BY created_at, id", thread_id);
}

Result<std::vector<std::string>> MessageStore::recent_tool_payloads(int limit) {
  // This query does span every thread, so `kind` stands without the plus and its index can be
  // used.
  return database().query<std::string>(
      "SELECT payload FROM messages WHERE kind = 'tool' ORDER BY created_at DESC LIMIT ?", limit);
}

Result<std::vector<ChatLine>> MessageStore::recent_chat_lines(std::string_view thread_id) {
  // The text is cut in SQL, by characters and not bytes. At most 8 lines of 1600 characters come
  // back, 12,800 in all.
  return database().query<ChatLine>(
      "SELECT role, substr(content, 1, ?) FROM messages WHERE thread_id = ? AND +kind = 'chat' "
      "AND failed = 0 ORDER BY created_at DESC, id DESC LIMIT ?",
      recent_line_characters, thread_id, recent_line_count);
}

Result<SavedAttachments> MessageStore::message_attachments(std::string_view thread_id,
                                                           std::string_view message_id) {
  // Both queries read one snapshot, so the payload and the files belong to the same state of the
  // message.
  return database().snapshot([&](sql::Transaction& snapshot) -> Result<SavedAttachments> {
    auto payload = TRY(snapshot.query_optional<std::string>(
        "SELECT payload FROM messages WHERE id = ? AND thread_id = ? AND kind = 'chat' AND role = 'user'",
        message_id, thread_id));
    // Only the query above checks the thread, the kind and the role. The next one goes by message
    // ID alone, so it must not run when nothing was found here.
    if (!payload) return SavedAttachments();
    // The sum covers all files of the message, and the limit applies to them together: two of
    // 7,000,000 bytes exceed 13,981,028, so both rows come with their names but empty bytes. The
    // parameters are numbered because the message ID is used twice.
    auto files = TRY(snapshot.query<SavedFile>(
        "SELECT name, mime_type, legacy_base64, "
        "CASE WHEN (SELECT sum(length(bytes)) FROM mission_attachments WHERE message_id = ?2) <= ?1 "
        "THEN bytes ELSE '' END FROM mission_attachments WHERE message_id = ?2 ORDER BY position LIMIT ?3",
        saved_attachment_bytes, message_id, saved_attachment_rows));
    return SavedAttachments{.payload = std::move(*payload), .files = std::move(files)};
  });
}

std::string_view thread_title_from_message(MessageRole role, std::string_view content) {
  // Trimming comes first, so leading blanks use up none of the 48 characters. A blank message
  // gives an empty title, which leaves the thread open to be named by the next one.
  return role == MessageRole::User ? text::first_characters(text::trim(content), title_characters) : "";
}

}  // namespace tavix

/*
 * Keeps one row per device and command id, so that a repeated phone command can be recognised. A
 * caller reserves first, which finds the row or inserts it, and calls complete() with the result
 * once the command has succeeded. A row without a result marks an attempt that did not get that
 * far.
 */
#include "mobile/command_log.h"

#include <tavix/base/crypto.h>
#include <tavix/sql/database.h>

#include "chat_store/bots.h"
#include "chat_store/threads.h"

namespace tavix::mobile {

Result<MobileCommandRecord> CommandLog::reserve() {
  auto argument_hash = crypto::sha256_hex(command_.args.dump());
  auto earlier = TRY(store_.database().query_optional<MobileCommandRecord>(
      "SELECT operation, argument_hash, thread_id, result_json FROM mobile_commands WHERE device_id = ? AND "
      "id = ?",
      device_id_, command_.id));
  if (!earlier) return insert(std::move(argument_hash));
  // An id stands for one operation with one set of arguments. Without this check, a reused id
  // would get the result of a different command.
  if (earlier->operation != command_.op || earlier->argument_hash != argument_hash) {
    return fail("command id reused with different arguments");
  }
  return std::move(*earlier);
}

Result<MobileCommandRecord> CommandLog::insert(std::string argument_hash) {
  MobileCommandRecord record{.operation = command_.op, .argument_hash = std::move(argument_hash)};
  const bool makes_thread = command_.op == "start";
  const auto bot_id = command_.args["botId"].string_or();
  if (makes_thread) {
    // A failure here ends the command before anything is written.
    TRY(store_.bots().get_bot(bot_id));
    record.thread_id = new_id();
  } else {
    record.thread_id = command_.args["threadId"].as_string();
  }

  // The thread and the row that names it commit together, so a repeat finds the same thread
  // instead of making a second one.
  TRY(store_.database().transaction([&](sql::Transaction& transaction) -> Result<std::int64_t> {
    if (makes_thread) TRY(store_.threads().create_thread(transaction, *record.thread_id, bot_id, ""));
    return transaction.execute(
        "INSERT INTO mobile_commands (device_id, id, operation, argument_hash, thread_id, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?)",
        device_id_, command_.id, record.operation, record.argument_hash, record.thread_id, store_.now());
  }));
  return record;
}

Result<> CommandLog::complete(const json::Value& result) {
  // The first result stays: a second call changes no row and still succeeds.
  TRY(store_.database().execute(
      "UPDATE mobile_commands SET result_json = ? WHERE device_id = ? AND id = ? AND result_json IS NULL",
      result.dump(), device_id_, command_.id));
  return {};
}

// Command ids are told apart only within a device, so the key holds both: device "a" and command
// "7" give "a:7".
std::string CommandLog::command_key() const {
  return fmt::format("{}:{}", device_id_, command_.id);
}

Result<std::optional<std::string>> CommandLog::started_message_id() {
  return store_.database().query_optional<std::string>("SELECT id FROM messages WHERE mobile_command_id = ?",
                                                       command_key());
}

}  // namespace tavix::mobile

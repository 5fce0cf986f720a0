/*
 * Answers one phone command with one JSON reply. Commands that only read go straight to the store
 * and the services. The others pass through change_once(), which takes the lock, checks the device
 * and reserves the command in a log, so that a repeated command gets its recorded result. A
 * failure at any depth travels up as a Result and becomes a reply whose ok is false.
 */
#include "mobile/remote_commands.h"

#include <algorithm>

#include "approval/approval_broker.h"
#include "chat/thread_views.h"
#include "chat/turns.h"
#include "chat_store/bots.h"
#include "chat_store/usage.h"
#include "mobile/command_log.h"
#include "mobile/devices.h"
#include "mobile/message_page.h"
#include "updates/update_gate.h"

namespace tavix::mobile {
namespace {

// Sealed and encoded, this still fits into a frame.
constexpr std::size_t max_reply_size = 450'000;

// Either result or error is present, never both, and ok tells which. The id lets the phone match
// the reply to its command.
json::Value make_reply(const Command& command, Result<json::Value> outcome) {
  json::Object reply{{"v", protocol_version}, {"id", command.id}, {"ok", outcome.has_value()}};
  if (outcome) {
    reply["result"] = std::move(*outcome);
  } else {
    reply["error"] = outcome.error().message();
  }
  return reply;
}

json::Array mobile_bot_roster(const std::vector<Bot>& bots, const std::vector<DashboardEntry>& dashboard,
                              const std::vector<Thread>& running) {
  json::Array roster;
  for (const auto& bot : bots) {
    const auto entry = std::ranges::find(dashboard, bot.id, &DashboardEntry::bot_id);
    // Takes the first running thread of the bot. If several run, the others do not show in the
    // roster.
    const auto mission = std::ranges::find(running, bot.id, &Thread::bot_id);
    const bool working = mission != running.end();
    roster.push_back(
        json::Object{{"id", bot.id},
                     {"name", bot.name},
                     {"working", working},
                     {"missionId", working ? mission->id : json::Value()},
                     {"missionTitle", working ? mission->title : json::Value()},
                     {"activity", entry != dashboard.end() ? entry->current_activity : std::nullopt}});
  }
  return roster;
}

json::Array mobile_approval_items(const std::vector<approval::PendingRequest>& pending) {
  json::Array items;
  for (const auto& [request_id, call, notice] : pending) {
    json::Object item{{"id", request_id.to_string()}, {"tool", call.name}, {"arguments", call.arguments}};
    if (!notice.empty()) item.insert_or_assign("notice", notice);
    items.push_back(std::move(item));
  }
  return items;
}

}  // namespace

json::Value RemoteCommands::run_mobile_command(const std::string& device_id, const Command& command) {
  auto reply = make_reply(command, execute_mobile_command(device_id, command));
  // Measures the whole reply as text, so the wrapper and the escapes count too. The short error
  // that replaces it keeps the command's id.
  if (reply.dump().size() > max_reply_size) return make_reply(command, fail(too_large_for_transport));
  return reply;
}

Result<json::Value> RemoteCommands::execute_mobile_command(const std::string& device_id,
                                                           const Command& command) {
  // Must come first: the handlers read their arguments with string_or() and do not check them
  // again.
  TRY(validate_mobile_command(command));
  const auto& args = command.args;
  if (command.op == "roster") return roster();
  if (command.op == "missions") return missions(args["botId"].string_or());
  if (command.op == "approvals") return approvals();
  if (command.op == "messages") {
    return json::to_value(
        TRY(read_message_page(services_.store, args["threadId"].string_or(), args["before"].as_string())));
  }
  // Whatever is not named above counts as a change, so a new command that only reads needs its own
  // line before this one.
  return change_once(device_id, command);
}

Result<json::Value> RemoteCommands::roster() {
  auto& store = services_.store;
  const auto bots = TRY(store.bots().list_bots());
  const auto dashboard = TRY(store.usage().dashboard());
  std::vector<Thread> running;
  for (const auto& id : services_.running.thread_ids()) {
    // A thread that cannot be read, for example because it was deleted after the ids were taken,
    // is left out instead of failing the whole roster.
    if (auto thread = store.threads().get_thread(id)) running.push_back(std::move(*thread));
  }
  return json::Object{{"bots", mobile_bot_roster(bots, dashboard, running)}};
}

Result<json::Value> RemoteCommands::missions(const std::string& bot_id) {
  auto& store = services_.store;
  // Called only for its failure: a bot that cannot be read ends the command here instead of giving
  // a list.
  TRY(store.bots().get_bot(bot_id));
  const auto running = services_.running.thread_ids();
  const auto outcomes = TRY(store.threads().thread_outcomes(bot_id));
  const auto threads = TRY(store.threads().list_threads(bot_id));
  return json::to_value(chat::thread_items_json(threads, running, outcomes));
}

json::Value RemoteCommands::approvals() {
  return mobile_approval_items(services_.approvals.pending_requests());
}

Result<json::Value> RemoteCommands::change_once(const std::string& device_id, const Command& command) {
  // Held until the return, so that reserving, acting and recording are not mixed with another
  // change. The two checks come after it, so a revocation made while this command waited is still
  // seen.
  const auto lock = hold_changes();
  TRY(devices_.require_enabled());
  TRY(devices_.require_active(device_id));

  CommandLog log(services_.store, device_id, command);
  const auto record = TRY(log.reserve());
  // A command that was completed before is answered from the log, and its effect does not happen
  // twice.
  if (record.result_json) return json::parse(*record.result_json);

  const auto take_effect = [&]() -> Result<json::Value> {
    // Comes before the thread check because a decision names an approval and needs no thread.
    if (command.op == "decide") return decide(command.args);
    if (!record.thread_id) return fail("mission missing");
    if (command.op == "cancel") return cancel(*record.thread_id);
    return start_turn(log, *record.thread_id, command.args["content"].string_or());
  };
  // A failure returns here, before complete(), so no result is recorded for it.
  auto result = TRY(take_effect());
  TRY(log.complete(result));
  return result;
}

Result<json::Value> RemoteCommands::start_turn(CommandLog& log, const std::string& thread_id,
                                               std::string content) {
  // Covers a command whose turn began but whose result was not recorded. It must precede the check
  // for a running thread, because that turn may still be running and the retry would be refused on
  // its account.
  if (const auto message_id = TRY(log.started_message_id())) {
    return json::Object{{"messageId", *message_id}, {"threadId", thread_id}, {"reconciled", true}};
  }
  if (std::ranges::count(services_.running.thread_ids(), thread_id) > 0) {
    return fail("mission is running; wait for this turn to finish");
  }
  TRY(services_.gate.require_up_to_date());
  const auto turn = TRY(services_.turns.start_turn(
      {.thread_id = thread_id, .content = std::move(content), .mobile_command_id = log.command_key()}));
  return json::Object{{"messageId", turn.message_id}, {"threadId", thread_id}};
}

Result<json::Value> RemoteCommands::cancel(const std::string& thread_id) {
  TRY(services_.store.threads().get_thread(thread_id));
  return json::Object{{"requested", services_.running.cancel(thread_id, chat::stop_wait_limit)}};
}

Result<json::Value> RemoteCommands::decide(const json::Value& args) {
  const auto request_id = TRY(Uuid::parse(args["approvalId"].string_or()));
  // Only the JSON value true approves. Anything else, a missing member included, rejects.
  const auto decision =
      args["approved"] == true ? core::ApprovalDecision::Approve : core::ApprovalDecision::Reject;
  return json::Object{{"applied", services_.approvals.resolve_request(request_id, decision)}};
}

}  // namespace tavix::mobile

/*
 * Keeps the messages of company-wide channels, for agents and for the person at the window.
 * Reading and sending both pass check_access, which relies on channels_for_sender, before they
 * touch company_messages. The tool entry point turns JSON arguments into those same calls, so an
 * agent meets the same limits there. A send can be repeated: its request ID is looked up and
 * inserted in one transaction. Database errors are logged and reach the caller as one general
 * sentence.
 */
#include "chat_store/company_channels.h"

#include <algorithm>

#include <tavix/base/log.h>
#include <tavix/base/text.h>
#include <tavix/sql/database.h>

namespace tavix {
namespace {

constexpr Log logger{"tavix_desktop::company_channels"};

constexpr int agent_page_size = 8;
constexpr int window_page_size = 50;
// Counted in bytes after trimming. The error text in send_company_message repeats this number, so
// the two change together.
constexpr std::size_t max_body_bytes = 2000;
constexpr std::size_t max_request_id_bytes = 128;

// The left join keeps messages whose bot is gone, with 'Former agent' for the missing name. The
// columns stand in the order of CompanyMessage's fields, and the WHERE is left open for read_page
// to extend.
const std::string select_messages =
    "SELECT sequence, iif(sender_id = '', 'Manager', coalesce(bots.name, 'Former agent')), body, "
    "message.created_at FROM company_messages AS message LEFT JOIN bots ON bots.id = sender_id "
    "WHERE channel = ? ";

// Agents read these errors too, so the cause goes to the log alone.
Error storage_error(const Error& cause) {
  logger.error("company channel storage failed: {}", cause.message());
  return Error("Company channel storage is unavailable.");
}

// With sequences 1 to 20 and a size of 8, `after` = 5 gives 6 to 13, so a reader can walk on
// without gaps. Without `after` it gives 13 to 20: they are read in descending order so that the
// limit cuts off the oldest, then turned round.
Result<std::vector<CompanyMessage>> read_page(sql::Executor& executor, const CompanyChannelRead& read,
                                              int size) {
  if (read.after) {
    return executor.query<CompanyMessage>(select_messages + "AND sequence > ? ORDER BY sequence LIMIT ?",
                                          read.channel, *read.after, size);
  }
  auto newest = TRY(
      executor.query<CompanyMessage>(select_messages + "ORDER BY sequence DESC LIMIT ?", read.channel, size));
  std::ranges::reverse(newest);
  return newest;
}

}  // namespace

CompanyChannels ChatStore::company() {
  return CompanyChannels(*this);
}

Result<std::vector<std::string>> CompanyChannels::channels_for_sender(
    std::optional<std::string_view> agent_id) {
  std::vector<std::string> channels = {std::string(general_channel)};
  if (!agent_id) return channels;

  // No row means no such bot, and an empty string a bot without a team, which keeps the general
  // channel alone. The coalesce keeps these two cases apart.
  const auto team = TRY(database()
                            .query_optional<std::string>("SELECT coalesce(template_id, '') FROM bots "
                                                         "LEFT JOIN team_members ON bot_id = id WHERE id = ?",
                                                         *agent_id)
                            .map_error(storage_error));
  if (!team) return fail("Company channels require a registered agent.");
  if (!team->empty()) channels.push_back("team:" + *team);
  return channels;
}

Result<> CompanyChannels::check_access(std::optional<std::string_view> agent_id, std::string_view channel) {
  // The team is looked up for each call, so a change of team counts from the next one. An unknown
  // channel gets the same answer as another team's.
  const auto channels = TRY(channels_for_sender(agent_id));
  if (std::ranges::find(channels, channel) == channels.end())
    return fail("You don't have access to this channel.");
  return {};
}

Result<std::vector<CompanyMessage>> CompanyChannels::list_company_messages(
    std::optional<std::string_view> agent_id, const CompanyChannelRead& read) {
  TRY(check_access(agent_id, read.channel));
  return read_page(database(), read, agent_id ? agent_page_size : window_page_size).map_error(storage_error);
}

Result<std::int64_t> CompanyChannels::send_company_message(std::optional<std::string_view> agent_id,
                                                           const CompanyChannelSend& send) {
  const auto body = text::trim(send.body);
  if (body.empty() || body.size() > max_body_bytes) return fail("Enter a message of up to 2000 bytes.");
  if (text::is_blank(send.request_id) || send.request_id.size() > max_request_id_bytes) {
    return fail("Enter a valid message request ID.");
  }
  TRY(check_access(agent_id, send.channel));

  using Stored = std::pair<std::int64_t, std::string>;
  const auto sender_id = agent_id.value_or("");
  // The request ID counts within one channel and sender, so two agents may use the same one. The
  // body comes back as stored, for the comparison below.
  const auto find_or_insert = [&](sql::Transaction& transaction) -> Result<Stored> {
    auto earlier = TRY(transaction.query_optional<Stored>(
        "SELECT sequence, body FROM company_messages WHERE channel = ? AND sender_id = ? AND request_id = ?",
        send.channel, sender_id, send.request_id));
    if (earlier) return std::move(*earlier);
    return transaction.query_one<Stored>(
        "INSERT INTO company_messages (channel, sender_id, request_id, body, created_at) "
        "VALUES (?, ?, ?, ?, ?) RETURNING sequence, body",
        send.channel, sender_id, send.request_id, body, store_.now());
  };
  const auto [sequence, stored_body] = TRY(database().transaction(find_or_insert).map_error(storage_error));
  // Repeating "r1" with "hi" returns the first sequence; "r1" with "bye" fails and stores nothing.
  // Both bodies are trimmed, so outer spaces make no difference.
  if (stored_body != body) return fail("Message request ID already used for different content.");
  return sequence;
}

Result<json::Value> CompanyChannels::company_channel_tool(std::string_view agent_id, std::string_view tool,
                                                          const json::Value& arguments) {
  if (tool == "company.channels") {
    const auto channels = TRY(channels_for_sender(agent_id));
    return json::Object{{"channels", channels}};
  }
  if (tool == "company.read") {
    const auto read = TRY(json::from_value<CompanyChannelRead>(arguments));
    const auto messages = TRY(list_company_messages(agent_id, read));
    // The page is oldest first, so its last message has the highest sequence. An empty page hands
    // the caller's own position back, and polling can go on from there.
    const auto next_after = messages.empty() ? read.after : messages.back().sequence;
    return json::Object{{"messages", json::to_value(messages)}, {"nextAfter", next_after}};
  }
  if (tool == "company.send") {
    const auto send = TRY(json::from_value<CompanyChannelSend>(arguments));
    const auto sequence = TRY(send_company_message(agent_id, send));
    return json::Object{{"sequence", sequence}};
  }
  return fail("Unknown company channel tool.");
}

}  // namespace tavix

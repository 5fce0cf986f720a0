/*
 * Runs a bot's mail tools: it loads the bot's mailbox and password, then lists, reads or sends.
 * Sending goes from draft_from() through make_reply() for replies to deliver_once(), which
 * reserves the call in the store before it contacts the mail host. Whatever can be refused without
 * sending is refused before that reservation, because a reserved call can't be tried again. Errors
 * travel up as results, and run_mail_tool() turns them into the tool's output.
 */
#include "corporate_mail/tools/mail_tools.h"

#include <utility>

#include <tavix/base/crypto.h>
#include <tavix/base/text.h>
#include <tavix/net/smtp.h>

#include "chat_store/bots.h"
#include "corporate_mail/addresses.h"
#include "corporate_mail/log.h"
#include "corporate_mail/mail_store.h"
#include "corporate_mail/mailbox_reader.h"
#include "embedded/tool_data.h"

namespace tavix::corporate_mail {
namespace {

constexpr std::uint16_t submission_port = 465;
constexpr auto submission_limit = 20s;
constexpr std::size_t max_subject_size = 255;
constexpr std::size_t max_body_size = 32'000;
constexpr std::size_t max_earlier_references = 20;
constexpr std::string_view delivery_uncertain =
    "Delivery uncertain. Verify receipt before taking any further action.";

// A value that is no unsigned number becomes 0 and is refused along with 0 itself. 4294967296 is
// refused too, since the cast would turn it into 0.
Result<std::uint32_t> positive_number(const json::Value& value, std::string_view failure) {
  const auto number = value.as_unsigned().value_or(0);
  if (number == 0 || !std::in_range<std::uint32_t>(number)) return fail(failure);
  return static_cast<std::uint32_t>(number);
}

// Sender name and address come from the bot and its account, never from the arguments, so a call
// can't choose whom it writes as.
Result<OutgoingMail> draft_from(const json::Value& arguments, const Bot& bot, const MailboxAccount& account) {
  OutgoingMail mail{.sender_name = bot.name + " | AI agent",
                    .sender = account.address,
                    .recipient = arguments["to"].string_or(),
                    .subject = arguments["subject"].string_or(),
                    .body = arguments["body"].string_or()};
  if (!valid_mail_address(mail.recipient)) return fail("Invalid recipient");
  // An empty subject is allowed but a missing one is not, and string_or() makes both look alike,
  // hence the separate type check. Sizes are in bytes, so 255 allows only 127 times "é".
  if (!arguments["subject"].is_string() || mail.subject.size() > max_subject_size ||
      mail.subject.find_first_of("\r\n") != std::string::npos) {
    return fail("Invalid subject");
  }
  if (mail.body.empty() || mail.body.size() > max_body_size) return fail("Invalid message body");
  return mail;
}

Result<> make_reply(OutgoingMail& reply, const ParsedMail& original) {
  // Compared exactly, case included. A message without a single clear sender has an empty
  // `reply_to`, which no recipient that passed draft_from() can equal.
  if (reply.recipient != original.reply_to) return fail("Recipient does not match the original sender");
  if (!original.message_id) return fail("Original message has no valid Message-ID");
  const auto earlier = original.references.value_or("");
  for (const auto id : text::split_whitespace(earlier)) {
    // Keeps the first 20 valid IDs and drops the rest. The original's own ID is added after the
    // loop, outside that limit, so a reply carries at most 21.
    if (valid_message_id(id) && reply.references.size() < max_earlier_references) {
      reply.references.emplace_back(id);
    }
  }
  reply.references.push_back(*original.message_id);
  return {};
}

// Covers the tool's name and all its arguments: changing one character of the body makes a new
// delivery, and so does sending the same text by another tool. The bot is not part of it, so the
// store gets its ID alongside.
std::string delivery_fingerprint(const core::ToolCall& call) {
  return crypto::sha256_hex(json::Value(json::Array{call.name, call.arguments}).dump());
}

}  // namespace

Result<> mail_tool_definitions(core::ToolRegistry& registry) {
  TRY(registry.register_tools(core::read_tool_catalog(tool_data().at("tools.json"))));
  return {};
}

Result<MailId> mail_id_in(const json::Value& arguments) {
  const auto uid = TRY(positive_number(arguments["uid"], "Invalid message UID"));
  const auto uid_validity = TRY(positive_number(arguments["uidValidity"], "Invalid UID validity"));
  return MailId{uid_validity, uid};
}

core::ToolResult MailToolRunner::run_mail_tool(const std::string& bot_id, const core::ToolCall& call,
                                               const std::stop_token& cancel) const {
  // Joins the turn's cancel with the runner's own stop, so that either one ends the work. It has
  // to outlive the call that uses its token.
  const LinkedStop stop(cancel, stop_);
  auto output = execute_mail_tool(bot_id, call, stop.token());
  if (!output) return {false, json::Object{{"error", output.error().message()}}};
  return {true, std::move(*output)};
}

Result<json::Value> MailToolRunner::execute_mail_tool(const std::string& bot_id, const core::ToolCall& call,
                                                      const std::stop_token& stop) const {
  const auto mailbox = TRY(MailStore(store_).require_active_mailbox(bot_id));
  const auto bot = TRY(store_.bots().get_bot(bot_id));
  const auto account = TRY(vault_.load_mailbox_password(bot_id, mailbox));
  const MailboxReader reader(account, network_, stop);
  // Run only by mail.read and mail.reply, so the other tools need no `uid` or `uidValidity`.
  const auto read_named_mail = [&]() -> Result<ParsedMail> {
    return reader.read_mail_message(TRY(mail_id_in(call.arguments)));
  };

  if (call.name == "mail.list") return reader.list_recent();
  if (call.name == "mail.read") return TRY(read_named_mail()).summary;
  if (call.name != "mail.send" && call.name != "mail.reply") return fail("Unknown mailbox tool");

  auto mail = TRY(draft_from(call.arguments, bot, account));
  if (call.name == "mail.reply") {
    // Read before the reservation, so an unreadable original or a wrong recipient doesn't use up
    // the call's one attempt.
    const auto original = TRY(read_named_mail());
    TRY(make_reply(mail, original));
  }
  TRY(deliver_once(bot_id, call, account, mail, stop));
  return json::Object{{"status", "sent"}};
}

Result<> MailToolRunner::deliver_once(const std::string& bot_id, const core::ToolCall& call,
                                      const MailboxAccount& account, const OutgoingMail& mail,
                                      const std::stop_token& stop) const {
  // Composing and the host check also come first, for a failure here must leave the call free to
  // be made again.
  auto message = TRY(compose_mail(mail, store_.clock().now()));
  if (!valid_mail_domain(account.mail_host)) return fail("SMTP configuration invalid");

  // On the disk before anything is sent, and never taken back: a failure does not show that nothing went out.
  MailStore deliveries(store_);
  const auto fingerprint = delivery_fingerprint(call);
  // False means that this bot has already reserved the same call. An error from the store stops
  // the delivery as well, since sending without a record could repeat it later.
  if (!TRY(deliveries.reserve_mail_delivery(bot_id, fingerprint)
               .or_fail("Could not reserve email delivery"))) {
    return fail("This message was already attempted. Do not retry automatically.");
  }
  const auto submitted = net::submit_mail({.server = {account.mail_host, submission_port},
                                           .user = account.address,
                                           .password = account.password,
                                           .sender = mail.sender,
                                           .recipient = mail.recipient,
                                           .message = std::move(message)},
                                          network_, submission_limit, stop);
  // The time limit or a stop can strike after the host has taken the message but before its answer
  // arrives, so the result can't claim that nothing was sent. The details go only to the log.
  if (!submitted) {
    logger.warn("could not hand a mail to {}: {}", account.mail_host, submitted.error().message());
    return fail(delivery_uncertain);
  }
  // The mail is out by now. If that can't be recorded, the caller hears that delivery is
  // uncertain, and the reservation still blocks a second attempt.
  return deliveries.mark_mail_delivery_sent(bot_id, fingerprint).or_fail(delivery_uncertain);
}

}  // namespace tavix::corporate_mail

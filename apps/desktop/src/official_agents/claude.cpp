/*
 * Holds a conversation with Claude Code in JSON messages, which handle_message sorts by type. The
 * reply to the initialize request sets initialized_, and busy_ marks a running turn: prompts are
 * taken only between turns, permission questions only during one. The input of a tool in question
 * stays in pending_permissions_ until the user answers, the turn is cancelled or it ends. There is
 * no lock here, so callers must not overlap their calls.
 */
#include "official_agents/claude.h"

#include <tavix/base/text.h>
#include <tavix/base/uuid.h>

namespace tavix::official_agents {
namespace {

using json::Array;
using json::Object;
using enum AgentEvent::Kind;

// The fixed id is how handle_control_response knows the reply it waits for. An interrupt gets a
// new id, so its reply is ignored.
constexpr std::string_view initialize_id = "initialize";
constexpr std::string_view allow_option = "allow";
constexpr std::string_view deny_option = "deny";

// The page sends one of these ids back, and answer_permission accepts no others.
Array permission_options() {
  return {Object{{"optionId", allow_option}, {"name", "Allow once"}, {"kind", "allow_once"}},
          Object{{"optionId", deny_option}, {"name", "Deny"}, {"kind", "reject_once"}}};
}

// One message can hold several parts, and their order is kept: a text followed by a tool use gives
// a Text event and then a Tool event. Parts of other types are skipped.
Events read_content_parts(const json::Value& parts) {
  Events events;
  for (const auto& part : parts.elements()) {
    const auto type = part["type"].as_string();
    const auto text = part["text"].as_string();
    const auto name = part["name"].as_string();
    if (type == "text" && text) events.push_back(AgentEvent::with_text(Text, *text));
    if (type == "tool_use" && name) events.push_back(AgentEvent::with_text(Tool, *name));
  }
  return events;
}

}  // namespace

Result<> ClaudeClient::initialize() {
  return send_request(initialize_id, "initialize");
}

Result<> ClaudeClient::prompt(std::string_view text) {
  // Also covers the time before the initialize reply, when no turn is running yet.
  if (!initialized_ || busy_) return fail("Claude Code is busy.");
  if (text::is_blank(text)) return fail("Enter a message.");
  const Object message{{"role", "user"}, {"content", Array{Object{{"type", "text"}, {"text", text}}}}};
  TRY(write({{"type", "user"}, {"message", message}, {"parent_tool_use_id", nullptr}, {"session_id", ""}}));
  // Set only after the write succeeded; otherwise a failed prompt would leave the client waiting
  // for a result that cannot come.
  busy_ = true;
  return {};
}

// The turn lasts until its result arrives.
Result<> ClaudeClient::cancel() {
  if (!busy_) return {};
  TRY(send_request(new_id(), "interrupt"));
  // The open questions get no reply of their own after the interrupt; a late answer from the page
  // is told that the request expired.
  pending_permissions_.clear();
  return {};
}

Result<> ClaudeClient::answer_permission(const std::string& id, std::string_view option) {
  const auto pending = pending_permissions_.find(id);
  if (pending == pending_permissions_.end()) return fail("Permission request expired.");
  if (option != allow_option && option != deny_option) return fail("Unknown permission option.");
  const auto decision = option == allow_option
                            ? Object{{"behavior", "allow"}, {"updatedInput", pending->second}}
                            : Object{{"behavior", "deny"}, {"message", "Permission denied by the user."}};
  // The entry goes only after the write, so the question stays open if sending fails.
  TRY(send_response({{"request_id", id}, {"subtype", "success"}, {"response", decision}}));
  pending_permissions_.erase(pending);
  return {};
}

Result<Events> ClaudeClient::handle_message(const json::Value& message) {
  const auto type = message["type"].as_string();
  // A result outside a turn is ignored, so the page does not get a second Ready.
  if (type == "result" && busy_) return handle_result(message);
  if (type == "assistant" && busy_) return handle_assistant(message);
  if (type == "control_request") return handle_control_request(message);
  if (type == "control_response") return handle_control_response(message["response"]);
  return Events();
}

Events ClaudeClient::handle_result(const json::Value& message) {
  // The turn is over whether it succeeded or not, so the next prompt is accepted in both cases.
  end_turn();
  if (!message["is_error"].as_bool().value_or(false)) return {AgentEvent{Ready}};
  return {AgentEvent::with_text(
      TurnError, message["errors"].at(0).string_or("Claude Code could not finish this turn."))};
}

Events ClaudeClient::handle_assistant(const json::Value& message) {
  // A failed authentication ends the turn at once. Since busy_ is then false, a result that still
  // follows for this turn is dropped.
  if (message["error"].as_string() != "authentication_failed")
    return read_content_parts(message["message"]["content"]);
  end_turn();
  return {AgentEvent::with_text(Auth, "Sign in to Claude Code again.")};
}

Result<Events> ClaudeClient::handle_control_request(const json::Value& message) {
  const auto id = message["request_id"].as_string();
  // Without an id there is nothing to address a refusal to, so this is a failure of the session
  // and not of one request.
  if (!id) return fail("Invalid Claude Code request.");
  const auto& request = message["request"];
  const auto& input = request["input"];
  // An unsupported request, or one outside a turn, is answered with an error so that Claude Code
  // does not wait for a reply.
  if (!busy_ || request["subtype"].as_string() != "can_use_tool" || !input.is_object()) {
    TRY(send_response({{"request_id", *id}, {"subtype", "error"}, {"error", "Unsupported host request."}}));
    return Events();
  }
  // A repeat must not swap the input behind the question that the user is looking at.
  if (!pending_permissions_.try_emplace(std::string(*id), input).second) return Events();
  return Events{AgentEvent::permission(*id, request["tool_name"], input, permission_options())};
}

Result<Events> ClaudeClient::handle_control_response(const json::Value& response) {
  if (response["request_id"].as_string() != initialize_id) return Events();
  if (response["subtype"].as_string() != "success") return fail("Could not initialize Claude Code.");
  initialized_ = true;
  return Events{AgentEvent{Ready}};
}

void ClaudeClient::end_turn() {
  busy_ = false;
  pending_permissions_.clear();
}

Result<> ClaudeClient::send_request(std::string_view id, std::string_view subtype) {
  return write({{"type", "control_request"}, {"request_id", id}, {"request", Object{{"subtype", subtype}}}});
}

Result<> ClaudeClient::send_response(Object response) {
  return write({{"type", "control_response"}, {"response", std::move(response)}});
}

Result<> ClaudeClient::write(Object message) {
  if (!writer_(std::move(message))) return fail("Claude Code disconnected.");
  return {};
}

}  // namespace tavix::official_agents

/*
 * Keeps one JSON-RPC conversation with an agent: requests leave through the writer, and incoming
 * messages enter at handle_message, which tells replies, notifications and requests apart. The
 * pending request drives the state: initialize leads to a sign-in or a new session, and afterwards
 * a prompt holds the slot until its reply. Permission questions are parked by id while a prompt is
 * open, then answered by the user or cancelled. Nothing here takes a lock, so callers must not
 * overlap their calls.
 */
#include "official_agents/acp.h"

#include <algorithm>
#include <utility>

#include <tavix/base/text.h>

#include "context/identity.h"

namespace tavix::official_agents {
namespace {

using json::Array;
using json::Object;
using enum AgentEvent::Kind;

constexpr int protocol_version = 1;
constexpr std::string_view personal_sign_in = "oauth-personal";

constexpr int authentication_required = -32000;
constexpr int method_not_found = -32601;
constexpr int invalid_params = -32602;

bool auth_methods_offer_personal(const json::Value& methods) {
  return std::ranges::any_of(methods.elements(), [](const json::Value& method) {
    return method["id"].as_string() == personal_sign_in;
  });
}

// None when one of the options could not be shown or chosen.
std::vector<std::string> offered_option_ids(const json::Value& options) {
  // One bad entry discards the whole list: if the first option is complete and the second has no
  // name, the result is empty and not the first id alone. The caller refuses the request in that
  // case, as it does for a list with no options.
  std::vector<std::string> ids;
  for (const auto& option : options.elements()) {
    if (!option["optionId"].is_string() || !option["name"].is_string()) return {};
    ids.push_back(option["optionId"].string_or());
  }
  return ids;
}

// A tool update without a title, or an update of another kind, gives no events and is not an
// error.
Events read_update(const json::Value& update) {
  const auto kind = update["sessionUpdate"].as_string();
  const auto title = update["title"].as_string();
  if ((kind == "tool_call" || kind == "tool_call_update") && title)
    return {AgentEvent::with_text(Tool, *title)};

  const auto& content = update["content"];
  const auto text = content["text"].as_string();
  if (kind == "agent_message_chunk" && content["type"].as_string() == "text" && text)
    return {AgentEvent::with_text(Text, *text)};
  return {};
}

}  // namespace

Result<> AcpClient::initialize() {
  // The empty capabilities announce no optional client features, which fits handle_message: it
  // refuses requests other than permission questions.
  return send_request(
      RequestKind::Initialize, "initialize",
      {{"protocolVersion", protocol_version},
       {"clientCapabilities", Object()},
       {"clientInfo", Object{{"name", context::product_name}, {"version", context::version()}}}});
}

Result<> AcpClient::prompt(std::string_view text) {
  // The session id exists only after the reply to session/new, and an authentication error clears
  // it again.
  if (!session_id_) return fail("Start an agent session first.");
  if (text::is_blank(text)) return fail("Enter a message.");
  return send_request(
      RequestKind::Prompt, "session/prompt",
      {{"sessionId", session_id_}, {"prompt", Array{Object{{"type", "text"}, {"text", text}}}}});
}

// The prompt stays open until its reply arrives.
Result<> AcpClient::cancel() {
  // An empty optional also differs from Prompt, so cancelling while idle or during the handshake
  // succeeds and writes nothing.
  if (pending_request_ != RequestKind::Prompt) return {};
  // This goes out without an id, as a notification, so it neither takes a request number nor
  // touches the pending prompt.
  TRY(write_message({{"method", "session/cancel"}, {"params", Object{{"sessionId", session_id_}}}}));
  return cancel_permissions();
}

Result<> AcpClient::answer_permission(const std::string& id, std::string_view option) {
  const auto pending = pending_permissions_.find(id);
  if (pending == pending_permissions_.end()) return fail("Permission request expired.");
  if (std::ranges::count(pending->second.option_ids, option) == 0) return fail("Unknown permission option.");
  // The agent gets its own id back in its original JSON form, while the page only knows the text
  // form. The entry is erased after the write, so a failed write leaves the question pending.
  TRY(send_outcome(pending->second.rpc_id, {{"outcome", "selected"}, {"optionId", option}}));
  pending_permissions_.erase(pending);
  return {};
}

Result<Events> AcpClient::handle_message(const json::Value& message) {
  const auto method = message["method"].as_string();
  if (!method) return handle_reply(message);

  const auto& id = message["id"];
  const auto& params = message["params"];
  // Notifications take no answer, so one that is unknown, names another session or comes with no
  // prompt open is dropped in silence. Anything with an id gets an answer further down, or the
  // agent could wait for it forever.
  if (id.is_null())
    return method == "session/update" && belongs_to_prompt(params) ? read_update(params["update"]) : Events();
  if (method == "session/request_permission" && belongs_to_prompt(params))
    return handle_permission_request(id, params);
  return refuse(id, method_not_found, "Unsupported client request");
}

Result<Events> AcpClient::handle_reply(const json::Value& message) {
  // Only the latest request can be open: once request 3 is sent, a late reply to 2 is ignored.
  if (!pending_request_ || message["id"].as_unsigned() != last_request_id_) return Events();
  // The slot must be free before the reply is handled, because continue_after_initialize sends the
  // next request and send_request would refuse it as busy.
  const auto kind = *std::exchange(pending_request_, std::nullopt);
  // Questions cannot outlive their prompt. This runs before the error check so that a failed
  // prompt clears them too.
  if (kind == RequestKind::Prompt) TRY(cancel_permissions());
  if (const auto* error = message.find("error")) return handle_error(kind, *error);

  const auto& result = message["result"];
  switch (kind) {
    // No event yet: the page hears Connected or Ready when the follow-up request is answered.
    case RequestKind::Initialize: TRY(continue_after_initialize(result)); return Events();
    case RequestKind::Authenticate: return Events{AgentEvent{Connected}};
    case RequestKind::NewSession:
      session_id_ = result["sessionId"].as_string();
      if (!session_id_) return fail("Missing ACP session ID.");
      break;
    case RequestKind::Prompt: break;
  }
  return Events{AgentEvent{Ready}};
}

Result<Events> AcpClient::handle_error(RequestKind kind, const json::Value& error) {
  // Tested before the error code, so a refused sign-in ends as a failure and does not ask the user
  // to sign in again.
  if (kind == RequestKind::Authenticate) return fail("Google sign-in didn't complete. Try again.");
  if (error["code"].as_int() == authentication_required) {
    session_id_.reset();
    return Events{AgentEvent::with_text(Auth, "Sign in to Google again.")};
  }
  const auto reason = error["message"].string_or("Agent request failed.");
  // A failed prompt is only an event, and the session can take another one. A failure during the
  // handshake is returned as an error, which ends the session's read loop.
  if (kind != RequestKind::Prompt) return fail(reason);
  return Events{AgentEvent::with_text(TurnError, reason)};
}

Result<> AcpClient::continue_after_initialize(const json::Value& result) {
  if (result["protocolVersion"].as_int() != protocol_version)
    return fail("Unsupported ACP protocol version.");
  if (purpose_ == Purpose::Work)
    return send_request(RequestKind::NewSession, "session/new", {{"cwd", cwd_}, {"mcpServers", Array()}});
  if (!auth_methods_offer_personal(result["authMethods"]))
    return fail("Personal Google sign-in is unavailable.");
  return send_request(RequestKind::Authenticate, "authenticate", {{"methodId", personal_sign_in}});
}

Result<Events> AcpClient::handle_permission_request(const json::Value& id, const json::Value& params) {
  const auto& options = params["options"];
  // Options that are not a list fail the whole call, while a list with a bad entry only gets this
  // request refused and the prompt goes on.
  if (!options.is_array()) return fail("Invalid permission request.");
  auto option_ids = offered_option_ids(options);
  if (option_ids.empty()) return refuse(id, invalid_params, "Invalid permission options");

  // The JSON text keeps number and string ids apart: 7 becomes 7, but "7" keeps its quotes, so the
  // two cannot share a key.
  const auto page_id = id.dump();
  pending_permissions_[page_id] = {id, std::move(option_ids)};
  const auto& call = params["toolCall"];
  return Events{AgentEvent::permission(page_id, call["title"].as_string(), call["rawInput"], options)};
}

bool AcpClient::belongs_to_prompt(const json::Value& params) const {
  // A pending prompt implies that session_id_ is set, so a message without a session id cannot
  // match by both sides being empty.
  return pending_request_ == RequestKind::Prompt && params["sessionId"].as_string() == session_id_;
}

Result<> AcpClient::cancel_permissions() {
  // The map is emptied before the first write, so no question stays answerable even if a write
  // fails partway.
  for (const auto& [page_id, permission] : std::exchange(pending_permissions_, {}))
    TRY(send_outcome(permission.rpc_id, {{"outcome", "cancelled"}}));
  return {};
}

Result<> AcpClient::send_request(RequestKind kind, std::string_view method, Object params) {
  if (pending_request_) return fail("The agent is busy.");
  // The first request gets id 1. A failed write uses up a number but leaves the slot free, since
  // the kind is recorded only afterwards.
  TRY(write_message({{"id", ++last_request_id_}, {"method", method}, {"params", std::move(params)}}));
  pending_request_ = kind;
  return {};
}

Result<> AcpClient::send_outcome(const json::Value& id, Object outcome) {
  return write_message({{"id", id}, {"result", Object{{"outcome", std::move(outcome)}}}});
}

Result<Events> AcpClient::refuse(const json::Value& id, int code, std::string_view reason) {
  TRY(write_message({{"id", id}, {"error", Object{{"code", code}, {"message", reason}}}}));
  return Events();
}

Result<> AcpClient::write_message(Object message) {
  message.emplace("jsonrpc", "2.0");
  if (!writer_(std::move(message))) return fail("Agent disconnected.");
  return {};
}

}  // namespace tavix::official_agents

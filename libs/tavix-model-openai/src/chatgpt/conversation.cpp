/*
 * Writes the JSON body of a Responses request from a model request, and keeps the output items of
 * replies that called tools so that they can be replayed. What save stores, a later build_request
 * finds by the id of the reply's first call and writes in place of the assistant message. Messages
 * without a saved turn are written from their own fields. Both public methods take the mutex,
 * because they share the map of turns.
 */
#include "chatgpt/conversation.h"

#include <algorithm>
#include <set>

#include <tavix/base/text.h>
#include <tavix/json/writer.h>

#include "chatgpt/tool_names.h"
#include "wire.h"

namespace tavix::model_openai {
namespace {

using core::Role;

constexpr std::string_view image_types[] = {"image/png", "image/gif", "image/jpeg", "image/webp"};

Result<json::Value> message_content(const core::ModelMessage& message) {
  // Without images the content is a plain string. With them it is an array whose first part is the
  // text, even when that is empty.
  if (message.images.empty()) return json::Value(message.content);
  if (message.role != Role::User) return fail("ChatGPT image inputs must belong to a user message.");

  json::Value parts;
  parts.push_back(json::Object{{"type", "input_text"}, {"text", message.content}});
  for (const auto& image : message.images) {
    if (std::ranges::count(image_types, image.mime) == 0) return fail("Unsupported ChatGPT image format.");
    parts.push_back(json::Object{{"type", "input_image"}, {"image_url", data_url(image)}});
  }
  return parts;
}

Result<> write_tool_result(json::Writer& input, const core::ModelMessage& message) {
  if (message.tool_call_id.value_or("").empty()) return fail("A tool result is missing its call ID.");
  input.value(json::Object{
      {"type", "function_call_output"}, {"call_id", message.tool_call_id}, {"output", message.content}});
  return {};
}

Result<> write_message(json::Writer& input, const core::ModelMessage& message) {
  // An assistant message that only calls tools gets no content item. One with neither text, images
  // nor calls still gets an item with empty content.
  if (!message.content.empty() || !message.images.empty() || message.tool_calls.empty()) {
    json::Value item;
    item.set("content", TRY(message_content(message)));
    item.set("role",
             message.role == Role::System ? "developer" : text::to_ascii_lower(name_of(message.role)));
    input.value(item);
  }
  for (const auto& call : message.tool_calls) {
    // The content item may already be written here. That does no harm, since a failure makes
    // build_request drop the whole body.
    if (message.role != Role::Assistant || call.id.empty()) {
      return fail("A tool call must have an assistant message and a call ID.");
    }
    input.value(json::Object{{"type", "function_call"},
                             {"namespace", tool_namespace},
                             {"call_id", call.id},
                             {"name", chatgpt_wire_name(call.name)},
                             {"arguments", call.arguments.dump()}});
  }
  return {};
}

// The set of ids is shared by all the turns of one request, so an item that two turns hold is
// written once, at its first place. Items without an id can't be compared and are always written.
void write_saved_items(json::Writer& input, const json::Array& items,
                       std::set<std::string_view>& written_ids) {
  for (const auto& item : items) {
    const auto id = item["id"].as_string();
    if (!id || written_ids.insert(*id).second) input.value(item);
  }
}

json::Value namespace_tool(std::span<const core::ToolSpec> tools) {
  // Stands in for a tool's missing schema: an object that may have any members.
  const json::Value open_schema =
      json::Object{{"type", "object"}, {"properties", json::Object{}}, {"additionalProperties", true}};
  json::Value definitions;
  for (const auto& tool : tools) {
    definitions.push_back(
        json::Object{{"type", "function"},
                     {"name", chatgpt_wire_name(tool.name)},
                     {"description", tool.description},
                     {"parameters", tool.input_schema.is_null() ? open_schema : tool.input_schema},
                     {"strict", false}});
  }
  return json::Object{{"type", "namespace"},
                      {"name", tool_namespace},
                      {"description", "Local tools"},
                      {"tools", definitions}};
}

}  // namespace

Result<std::string> Conversation::build_request(const core::ModelRequest& request) {
  const MutexLock lock(mutex_);
  // Runs before any check, so a refused request also drops the turns that its history lacks.
  forget_turns_absent_from(request);
  if (text::is_blank(request.model)) return fail("Choose a ChatGPT model.");

  json::Writer body;
  body.begin_object();
  write_member(body, "include", json::Array{"reasoning.encrypted_content"});

  body.key("input");
  body.begin_array();
  std::set<std::string_view> written_ids;
  for (const auto& message : request.messages) {
    if (!message.media.empty()) return fail("The ChatGPT adapter does not support audio or video inputs.");
    // The saved items already hold the reply's text and calls. Writing the message as well would
    // send them twice.
    if (const auto* turn = saved_turn_for(message)) {
      write_saved_items(body, turn->items, written_ids);
    } else {
      TRY(message.role == Role::Tool ? write_tool_result(body, message) : write_message(body, message));
    }
  }
  body.end_array();

  write_member(body, "model", request.model);
  if (request.reasoning_effort) {
    write_member(body, "reasoning", json::Object{{"effort", name_of(*request.reasoning_effort)}});
  }
  write_member(body, "store", false);
  write_member(body, "stream", true);
  if (!request.tools.empty()) write_member(body, "tools", json::Array{namespace_tool(request.tools)});
  body.end_object();
  return std::move(body).take();
}

void Conversation::save(std::span<const core::ToolCall> calls, std::span<const json::Value> output) {
  // A turn is keyed by its first call, so a reply without calls has no key, and calls.front()
  // below needs at least one.
  if (calls.empty()) return;
  SavedTurn turn{.call_ids = {}, .items = json::Array(output.begin(), output.end())};
  for (const auto& call : calls) turn.call_ids.push_back(call.id);
  for (auto& item : turn.items) {
    // A reply may leave out the namespace of a call, but the tools are offered inside one, so a
    // replayed call names it.
    if (item["type"] == "function_call") item.set("namespace", tool_namespace);
  }
  const MutexLock lock(mutex_);
  // A later reply with the same first call id replaces the earlier one.
  turns_.insert_or_assign(calls.front().id, std::move(turn));
}

void Conversation::forget_turns_absent_from(const core::ModelRequest& request) {
  std::set<std::string_view> call_ids;
  for (const auto& message : request.messages) {
    for (const auto& call : message.tool_calls) call_ids.insert(call.id);
  }
  // A turn stays if its key is the id of any call in the history, first or not. Whether it really
  // fits a message is left to saved_turn_for.
  std::erase_if(turns_, [&](const auto& entry) { return !call_ids.contains(entry.first); });
}

// Gives a turn only if the message has the same call ids in the same order. With "a" and "b"
// saved, a message that has only "a" gets null and is written from its own fields. The pointer
// leads into the map, so it holds only while the mutex is held and the turn is not erased or
// replaced.
const Conversation::SavedTurn* Conversation::saved_turn_for(const core::ModelMessage& message) const {
  if (message.role != Role::Assistant || message.tool_calls.empty()) return nullptr;
  const auto found = turns_.find(message.tool_calls.front().id);
  if (found == turns_.end()) return nullptr;
  const bool same_calls =
      std::ranges::equal(message.tool_calls, found->second.call_ids, {}, &core::ToolCall::id);
  return same_calls ? &found->second : nullptr;
}

}  // namespace tavix::model_openai

/*
 * Turns the JSON of a completed response into a core::ModelResponse. parse_completed_response
 * walks the output items in order, joining the text of messages and collecting tool calls, whose
 * wire names go back to local names through the WireNameTable. The first error in any helper
 * returns at once, and the partly filled response is dropped with it.
 */
#include "chatgpt/reply.h"

#include <set>

namespace tavix::model_openai {
namespace {

// Joins the parts without a separator. A refusal counts as text like any other, but stands under
// its own key.
Result<std::string> message_text(const json::Value& item) {
  if (!item["content"].is_array()) return fail("ChatGPT returned an invalid assistant message.");
  std::string text;
  for (const auto& part : item["content"].elements()) {
    const bool is_refusal = part["type"] == "refusal";
    if (!is_refusal && part["type"] != "output_text")
      return fail("ChatGPT returned unsupported message content.");
    const auto piece = part[is_refusal ? "refusal" : "text"].as_string();
    if (!piece) return fail("ChatGPT returned invalid message content.");
    text += *piece;
  }
  return text;
}

// A key that is missing, not a string or empty fails alike, since string_or gives an empty string
// for the first two.
Result<std::string> required_text(const json::Value& item, std::string_view key) {
  auto text = item[key].string_or();
  if (text.empty()) return fail("ChatGPT returned an incomplete tool call.");
  return text;
}

Result<core::ToolCall> tool_call(const json::Value& item, const WireNameTable& names,
                                 std::set<std::string>& seen_ids) {
  // A call without a namespace is accepted; only a different one is refused.
  if (!item["namespace"].is_null() && item["namespace"] != tool_namespace) {
    return fail("ChatGPT returned a tool from an unknown namespace.");
  }
  core::ToolCall call;
  call.id = TRY(required_text(item, "call_id"));
  // Results are matched to calls by this id, so two calls that share one could not be told apart.
  if (!seen_ids.insert(call.id).second) return fail("ChatGPT returned a duplicate tool call ID.");
  call.name = names.tool_name(TRY(required_text(item, "name")));
  // The arguments are JSON inside a string: "{}" reads as an empty object, while an empty string
  // is already refused as incomplete.
  const auto arguments = TRY(required_text(item, "arguments"));
  call.arguments =
      TRY(json::parse(arguments).or_fail("ChatGPT returned invalid tool arguments. No tools were executed."));
  return call;
}

Result<core::TokenUsage> token_usage(const json::Value& usage) {
  const auto input = usage["input_tokens"].as_unsigned();
  const auto output = usage["output_tokens"].as_unsigned();
  if (!input || !output) return fail("ChatGPT returned invalid token usage.");
  return core::TokenUsage{.input_tokens = *input, .output_tokens = *output};
}

}  // namespace

Result<core::ModelResponse> parse_completed_response(const json::Value& completed,
                                                     const WireNameTable& names) {
  if (!completed["output"].is_array()) return fail("ChatGPT completed without an output array.");

  core::ModelResponse response;
  std::set<std::string> call_ids;
  for (const auto& item : completed["output"].elements()) {
    if (item["type"] == "message") {
      response.content += TRY(message_text(item));
    } else if (item["type"] == "function_call") {
      // The same set of ids goes to every call, so duplicates are found across the whole reply.
      response.tool_calls.push_back(TRY(tool_call(item, names, call_ids)));
    } else if (item["type"] != "reasoning") {
      return fail("ChatGPT returned an unsupported output item.");
    }
  }
  // Usage may be missing or null, but if given it must hold both counts.
  if (!completed["usage"].is_null()) response.usage = TRY(token_usage(completed["usage"]));
  response.finish_reason = response.tool_calls.empty() ? "stop" : "tool_calls";
  return response;
}

}  // namespace tavix::model_openai
